// The table grid and the tag makers' texts are plain code without a window,
// but they live beside the windows that use them (frame/controls/, forms/),
// whose sources only the window library builds. This headless program
// builds them itself, so their tests need no display.
#include "frame/controls/QTableGrid.cpp"
#include "forms/QTagMakerText.cpp"
