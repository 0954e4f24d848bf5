// ZelkSitova default template: the script every page loads.
(function () {
	"use strict";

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
			link.rel = "noopener";
		}
	}

	if (document.readyState === "loading") {
		document.addEventListener("DOMContentLoaded", markExternalLinks);
	} else {
		markExternalLinks();
	}
})();
