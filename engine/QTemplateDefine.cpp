// The directives of a template's definition file ("define.txt"): each a
// "#", a key, the value in parentheses and ";", anywhere in the text.

#include <algorithm>

#include "engine/QTemplateCache.h"
#include "model/util/QTextBuffer.h"
#include "model/util/StringUtil.h"

namespace zelk {

namespace {

constexpr std::u16string_view kDirectivePattern = u"#*(*);";

const std::u16string& PartAt(const std::vector<std::u16string>& parts, size_t index) {
    static const std::u16string empty;
    return index < parts.size() ? parts[index] : empty;
}

std::vector<std::u16string> SplitAtComma(std::u16string_view value) {
    std::vector<std::u16string> parts;
    SplitString(parts, value, u",");
    return parts;
}

}  // namespace

void QTemplateDefine::Clear() {
    m_strName.clear();
    m_nComposition = 0;
    m_nHierarchy = 0;
    m_strDescription.clear();
    m_categories.clear();
    m_styleClasses.clear();
    m_styleImages.clear();
    m_menuButtonStyles.clear();
}

void QTemplateDefine::Parse() {
    Clear();
    if (m_nCharCount <= 0) return;
    const QTextBuffer buffer(m_strText);
    std::u16string directive;
    int p = buffer.Find(0, directive, kDirectivePattern);
    while (p >= 0) {
        const size_t n = directive.size();
        const size_t k = directive.find(u'(');
        if (k != std::u16string::npos && k > 1 && n > 5) {
            const std::u16string key = directive.substr(1, k - 1);
            std::u16string value = directive.substr(k + 1, n - 2 - (k + 1));
            std::erase_if(value, [](char16_t c) { return c == u'\t' || c == u'\r' || c == u'\n'; });

            if (key == u"名称") {
                m_strName = value;
            } else if (key == u"解説") {
                m_strDescription = value;
            } else if (key == u"構成") {
                m_nComposition = DigitsToInt(value);
            } else if (key == u"階層") {
                m_nHierarchy = DigitsToInt(value);
            } else if (key == u"カテゴリ") {
                m_categories.push_back(value);
            } else if (key == u"スタイルクラス") {
                SplitString(m_styleClasses, value, u",");
            } else if (key == u"スタイルイメージ") {
                const auto parts = SplitAtComma(value);
                // Three parts name an image kind without a tag text; it is
                // kept with an empty one and offers no images.
                if (parts.size() > 2) {
                    auto image = std::make_unique<QStyleImage>();
                    image->m_strDirective = directive;
                    image->m_nSelected = ParseInteger(parts[0], 10);
                    image->m_strName = parts[1];
                    image->m_strPreviewText = parts[2];
                    image->m_strTagText = PartAt(parts, 3);
                    if (parts.size() > 4) image->m_images.assign(parts.begin() + 4, parts.end());
                    m_styleImages.push_back(std::move(image));
                }
            } else if (key == u"スタイルメニューボタン") {
                const auto parts = SplitAtComma(value);
                if (parts.size() > 2) {
                    auto style = std::make_unique<QMenuButtonStyle>();
                    style->m_nLevel = ParseInteger(parts[0], 10);
                    style->m_strTagText = parts[1];
                    style->m_strPathSuffix = parts[2];
                    if (parts.size() > 3) style->m_images.assign(parts.begin() + 3, parts.end());
                    m_menuButtonStyles.push_back(std::move(style));
                }
            }
        }
        p = buffer.Find(p + static_cast<int>(n), directive, kDirectivePattern);
    }
}

QStyleImage* QTemplateDefine::GetStyleImage(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_styleImages.size()) return nullptr;
    return m_styleImages[static_cast<size_t>(index)].get();
}

QMenuButtonStyle* QTemplateDefine::GetMenuButtonStyle(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_menuButtonStyles.size()) return nullptr;
    return m_menuButtonStyles[static_cast<size_t>(index)].get();
}

}  // namespace zelk
