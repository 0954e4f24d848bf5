// Text put into a page: escaped where it lands inside an attribute value,
// as written where it lands as content.

#include "model/util/HtmlText.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelk;

TEST(HtmlText, TextIsEscapedForTheAttributeItLandsIn) {
    const std::u16string title = u"\"特価\" & <new> 'A'";
    struct Case {
        std::u16string before, text, expected;
    } cases[] = {
        // The faults that were seen: an id made from a title, an alt made
        // from a product name.
        {u"<section class=\"content\" id=\"", u"\"特価\"_&_<new>_'A'",
         u"<section class=\"content\" id=\"&quot;特価&quot;_&amp;_&lt;new&gt;_'A'"},
        {u"<img src=\"a.jpg\" alt=\"", u"19\" モニター", u"<img src=\"a.jpg\" alt=\"19&quot; モニター"},
        {u"<a title='", title, u"<a title='&quot;特価&quot; &amp; &lt;new&gt; &#39;A&#39;"},
        {u"<meta name=\"description\" content=\"", u"a\r\nb", u"<meta name=\"description\" content=\"a\r\nb"},
        {u"<a href=", u"x y=z", u"<a href=x&#32;y&#61;z"},
        {u"<a href = \"", u"a&b", u"<a href = \"a&amp;b"},
        // As content, text stays as written.
        {u"<h2>", title, u"<h2>" + title},
        {u"<p class=\"name\">", u"<b>太字</b>", u"<p class=\"name\"><b>太字</b>"},
        {u"", title, title},
        {u"a < b ", u"&", u"a < b &"},
        {u"<!-- id=\"", u"\"", u"<!-- id=\"\""},
        {u"</a title=\"", u"\"", u"</a title=\"\""},
        // A value that is closed, or a tag that is closed, is behind.
        {u"<a href=\"x\" title=\"y\">", title, u"<a href=\"x\" title=\"y\">" + title},
        {u"<a href=\"x\" ", u"\"", u"<a href=\"x\" \""},
        // Quotes of the other kind inside an open value do not close it.
        {u"<a title=\"it's ", u"\"", u"<a title=\"it's &quot;"},
        {u"<a data-x='say \"", u"'", u"<a data-x='say \"&#39;"},
    };
    for (const Case& c : cases) {
        std::u16string html = c.before;
        AppendHtmlAtPlace(html, c.text);
        EXPECT_EQ(WideToUtf8(html), WideToUtf8(c.expected)) << WideToUtf8(c.before);
    }
}

TEST(HtmlText, PlacesAreFoundWithoutReadingTheWholePage) {
    EXPECT_EQ(HtmlPlaceAtEnd(u"<img alt=\""), QHtmlPlace::kDoubleQuoted);
    EXPECT_EQ(HtmlPlaceAtEnd(u"<img alt='"), QHtmlPlace::kSingleQuoted);
    EXPECT_EQ(HtmlPlaceAtEnd(u"<img alt="), QHtmlPlace::kUnquoted);
    EXPECT_EQ(HtmlPlaceAtEnd(u"<img alt=\"x\">"), QHtmlPlace::kContent);
    // A long stretch of content after the last tag is not walked.
    std::u16string page = u"<p>" + std::u16string(1 << 20, u'a');
    EXPECT_EQ(HtmlPlaceAtEnd(page), QHtmlPlace::kContent);
    // Nor is more than one tag's length of an open tag.
    std::u16string longTag = u"<a title=\"" + std::u16string(QHTML_MAX_TAG_LENGTH, u'x');
    EXPECT_EQ(HtmlPlaceAtEnd(longTag), QHtmlPlace::kContent);
    longTag.resize(QHTML_MAX_TAG_LENGTH - 1);
    EXPECT_EQ(HtmlPlaceAtEnd(longTag), QHtmlPlace::kDoubleQuoted);
}

// Following a page as it grows piece by piece gives the same places as
// looking at the whole page each time, also after it shrank or was replaced.
TEST(HtmlText, TrackerAgreesWithAFreshLookAfterEveryAppend) {
    const std::u16string pieces[] = {u"<p>",     u"text ", u"<img alt=\"", u"a > b",  u"\" src='", u"x",
                                     u"'>",      u"<a ",   u"title=",      u"v",      u" href=\"", u"q\">",
                                     u"</a>",    u"<br>",  u"<div id=\"",  u"long",   u"\">"};
    QHtmlPlaceTracker tracker;
    std::u16string page;
    for (int round = 0; round < 3; ++round) {
        for (const std::u16string& piece : pieces) {
            page += piece;
            EXPECT_EQ(tracker.PlaceAtEnd(page), HtmlPlaceAtEnd(page)) << WideToUtf8(page);
        }
        page += std::u16string(QHTML_MAX_TAG_LENGTH + 10, u'z');
        EXPECT_EQ(tracker.PlaceAtEnd(page), HtmlPlaceAtEnd(page));
    }
    page.resize(page.size() / 2);
    EXPECT_EQ(tracker.PlaceAtEnd(page), HtmlPlaceAtEnd(page)) << "a shorter text";
    std::u16string other = u"<img alt=\"";
    EXPECT_EQ(tracker.PlaceAtEnd(other), QHtmlPlace::kDoubleQuoted) << "another text";
}
