// The program's entry point: the toolkit's main, running CTvix2App.

#include "frame/CTvix2App.h"

wxIMPLEMENT_APP(zelk::CTvix2App);
