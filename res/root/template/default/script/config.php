<?php
// Settings of the site's PHP files. ZelkSitova fills in the two marks below
// when it writes the site (HTML出力); keep this file beside item.php.
// Scripts that call the wholesale service's web service read the access key
// from here.
define('ZELK_SITE_URL', '__SITE_URL__');
define('ZELK_WS_ACCESSKEY', '__WS_ACCESSKEY__');
