// ZelkSitova default template: the script every page loads. The pages work
// without it; it adds the small comforts below.
(function () {
	"use strict";

	// The template's image folder, found from this script's own address, so
	// that pages in every folder depth reach it.
	var script = document.currentScript;
	var imageFolder = "";
	if (script && script.src && window.URL) {
		try {
			imageFolder = new URL("../template_image/", script.src).href;
		} catch (e) {
			imageFolder = "";
		}
	}

	// Links to other hosts open in a new window, without handing this page
	// to the page they open.
	function markExternalLinks() {
		var links = document.getElementsByTagName("a");
		for (var i = 0; i < links.length; i++) {
			var link = links[i];
			if (!/^https?:$/.test(link.protocol) || link.host === window.location.host) {
				continue;
			}
			link.target = "_blank";
			link.rel = (link.rel ? link.rel + " " : "") + "noopener";
		}
	}

	// A style image that the style sheet gives no picture (an image added to
	// "define.txt" without a rule in style.css) is taken from the template's
	// image folder.
	function showStyleImages() {
		if (!imageFolder || !window.getComputedStyle) {
			return;
		}
		var items = document.querySelectorAll("[data-image]");
		for (var i = 0; i < items.length; i++) {
			var item = items[i];
			var name = item.getAttribute("data-image");
			if (!name || window.getComputedStyle(item).backgroundImage.indexOf("url(") >= 0) {
				continue;
			}
			item.style.backgroundImage = "url(\"" + imageFolder + encodeURIComponent(name) + "\")";
		}
	}

	// On narrow screens the side menu folds away behind a button.
	function addMenuButtons() {
		var menus = document.querySelectorAll(".side-menu");
		for (var i = 0; i < menus.length; i++) {
			(function (menu) {
				var button = document.createElement("button");
				button.type = "button";
				button.className = "menu-toggle";
				button.textContent = "メニュー";
				button.setAttribute("aria-expanded", "false");
				button.addEventListener("click", function () {
					var open = menu.classList.toggle("open");
					button.setAttribute("aria-expanded", open ? "true" : "false");
				});
				menu.insertBefore(button, menu.firstChild);
			})(menus[i]);
		}
		document.documentElement.classList.add("js");
	}

	function start() {
		markExternalLinks();
		showStyleImages();
		addMenuButtons();
	}

	if (document.readyState === "loading") {
		document.addEventListener("DOMContentLoaded", start);
	} else {
		start();
	}
})();
