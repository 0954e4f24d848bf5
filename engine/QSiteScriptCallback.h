#pragma once
// The page script environment: the callback through which the scripts of a
// page build (the content scripts and the template's menu block scripts)
// read the project. It answers dotted names such as «MENU.2.相対パス» or
// «データセット.0.商品名» from the site being built (QSite::s_pCurrentSite),
// its menus and menu levels, the content whose script is running and that
// content's data set, and it carries out the four built-ins that need the
// model: register_id, address_id, using_record and clear_using_record.
//
// "[" and "]" in a name work like "." («データセット[2].商品名» is
// «データセット.2.商品名»). A name that the environment does not know, or that
// names no object, answers nothing (0) and the interpreter looks further;
// nothing is ever shown to the user.
//
// The path rules that page building shares (the folder path of a menu, the
// output file of a page, a page's template, the relative link to a menu's
// target, a content's anchor name) are members of the model classes,
// declared with them and defined in QSiteScriptCallback.cpp.
//
// User-interface thread only, inside a page build: the callback keeps no
// state and relies on the site's build state not changing while a script
// runs.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/QChildList.h"

namespace zelk {

class QCategory;
class QNode;
class QSite;

// The callback of every script that runs while a page is built (pass it as
// the QScriptCallback of QScriptNode::Execute). kind 0 (and 0x820,
// dataset) looks a name up; 0x830 to 0x833 are the built-ins. Returns 0
// (nothing), 1 (intOut written) or 0x100 (textOut written). Answers 0 to
// everything while no site is being built.
int SiteScriptCallback(const std::u16string& name, std::int32_t& intOut, std::u16string& textOut, int kind);

// The relative link from the page being built (site.m_strPagePath) to what a
// menu stands for: a normal menu's first page, the page (or the content on
// its page, with "#" and its anchor name) that an object-link menu names,
// or the tidied address of an address-link menu. false (out unchanged) when
// the menu gives none: a normal menu without pages, a link to an object
// that is gone, the top menu, an object that is not a menu.
bool GetMenuRelativePath(const QSite& site, const QNode& menu, std::u16string& out);

// MakeRelativePath (model/util/FileUtil.h), with the same result for every
// target and base: the relative "/" link from the file base to target. Page
// building asks for hundreds of links per page, so the parts of the two
// paths are compared where they stand instead of being copied out first.
std::u16string MakeRelativeLink(std::u16string_view target, std::u16string_view base);

// The product text clean-up: "&lt;" and "&gt;" become "<" and ">", then (not
// for a product name) ★ ☆ ■ □ ● ○ 【 get "<br>\r\n" before them and 】 。
// after them.
std::u16string CleanProductText(std::u16string_view text, bool bNameOnly);

// The text of the content open in the content editor, as a preview shows it:
// <div id="target"><a name="#target_content"></a>TEXT</div>.
std::u16string WrapPreviewTarget(std::u16string_view text);

// The index of the first menu of the list that lies on the path of the page
// being built (its path mark is set); -1 when none or for no list.
int FindMarkedIndex(const QChildList<QCategory>* pList);

}  // namespace zelk
