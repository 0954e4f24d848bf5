<?php
// item.php?id=<商品ID> sends the visitor to the page of the site that shows
// that product (the product's mark on the page). ZelkSitova writes the list
// of pages into $PATH_ARR when it writes the site (HTML出力); sitemap.txt
// names these addresses for every product.
require_once __DIR__ . '/config.php';

$PATH_ARR = array();
__SET_PATH_ARRAY__;

$id = isset($_GET['id']) ? preg_replace('/[^0-9]/', '', (string) $_GET['id']) : '';
$site = rtrim(ZELK_SITE_URL, '/') . '/';
if ($id !== '' && isset($PATH_ARR[$id])) {
    header('Location: ' . $site . ltrim($PATH_ARR[$id], '/'), true, 301);
} else {
    header('Location: ' . $site, true, 302);
}
exit;
