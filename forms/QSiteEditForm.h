#pragma once
// The property form of a site: its identifier, name, title, author, home
// page address, common keywords and summary, and the two publishing
// commands "HTML出力" (the whole site built and copied into a folder the
// user chooses) and "サイトマップ出力" (sitemap.xml in that folder), which
// act on the site the project tree selects.

#include "forms/QPropertyFormBase.h"

#include <array>

namespace zelk {

class QButton;
class QStringEdit;
class QTitleFrame;

class QSiteEditForm : public QPropertyFormBase {
public:
    enum {
        IDD = 135,
        IDC_ID_TITLE = 1010,
        IDC_ID = 1011,
        IDC_NAME_TITLE = 1012,
        IDC_NAME = 1013,
        IDC_SITE_TITLE_TITLE = 1014,
        IDC_SITE_TITLE = 1015,
        IDC_HTML_OUTPUT = 1043,
        IDC_SITEMAP_OUTPUT = 1044,
        IDC_URL_TITLE = 1052,
        IDC_URL = 1053,
        IDC_AUTHOR = 1060,
        IDC_KEYWORDS_TITLE = 1061,
        IDC_KEYWORDS = 1062,
        IDC_SUMMARY_TITLE = 1063,
        IDC_SUMMARY = 1064,
        IDC_AUTHOR_TITLE = 1065,
        IDC_OUTPUT_TITLE = 1251,
    };

    explicit QSiteEditForm(wxWindow* pPane);

    // Shows the site when the project tree selects it; otherwise the form
    // keeps showing (and writing to) the site it showed before.
    void SetObject(QNode* pObject) override;

    // "HTML出力" and "サイトマップ出力", for the site selected in the
    // project tree; nothing when the selection is no site.
    void OnOutputHtml();
    void OnOutputSitemap();

    QStringEdit* GetEdit(int nId) const;
    QButton* GetHtmlButton() const { return m_pHtmlButton; }
    QButton* GetSitemapButton() const { return m_pSitemapButton; }

protected:
    void LayOut(int nWidth, int nHeight) override;

private:
    // Title and edit of each row below the buttons, top to bottom; the
    // summary's title spans the width and its edit fills the rest.
    struct Row {
        QTitleFrame* pTitle;
        QStringEdit* pEdit;
    };
    std::array<Row, 7> m_rows{};
    QTitleFrame* m_pOutputTitle = nullptr;
    QButton* m_pHtmlButton = nullptr;
    QButton* m_pSitemapButton = nullptr;
};

QPropertyForm* MakeSiteEditForm(wxWindow* pPane);

}  // namespace zelk
