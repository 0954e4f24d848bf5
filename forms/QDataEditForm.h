#pragma once
// QDataEditForm is the property form of a data object, the link of a site
// to a product database: it shows the object's id and lets the user rename
// it. The access name, the data format and the database file have rows of
// their own, kept hidden and disabled; they are bound all the same.
//
// The preview templates that the data set editors show their results in
// are found here too.

#include "forms/QEditFormSupport.h"

#include <string>
#include <string_view>

namespace zelk {

class QButton;
class QComboBox;
class QSpin;
class QStringEdit;
class QTitleFrame;

class QDataEditForm : public QEditFormPanel {
public:
    enum {
        IDD = 139,
        IDC_ID_TITLE = 1010, IDC_ID = 1011,
        IDC_NAME_TITLE = 1012, IDC_NAME = 1013,
        IDC_ACCESS_TITLE = 1015, IDC_ACCESS = 1014,
        IDC_FORMAT_TITLE = 1016, IDC_FORMAT = 1146, IDC_FORMAT_SPIN = 1147,
        IDC_CHECK_UPDATE = 1145,
        IDC_FILE_TITLE = 1045, IDC_FILE = 1046, IDC_BROWSE_FILE = 1047, IDC_OPEN_FOLDER = 1148,
    };

    explicit QDataEditForm(wxWindow* pParent);

    void SetObject(QNode* pObject) override;

    QStringEdit* GetIdEdit() const { return m_pId; }
    QStringEdit* GetNameEdit() const { return m_pName; }
    QStringEdit* GetAccessNameEdit() const { return m_pAccessName; }
    QStringEdit* GetFileEdit() const { return m_pFile; }
    QComboBox* GetFormatCombo() const { return m_pFormat; }

protected:
    void LayOut(int nWidth, int nHeight) override;

private:
    QTitleFrame* m_pIdTitle = nullptr;
    QTitleFrame* m_pNameTitle = nullptr;
    QTitleFrame* m_pFormatTitle = nullptr;
    QTitleFrame* m_pFileTitle = nullptr;
    QStringEdit* m_pId = nullptr;
    QStringEdit* m_pName = nullptr;
    QComboBox* m_pFormat = nullptr;
    QSpin* m_pFormatSpin = nullptr;
    QButton* m_pCheckUpdate = nullptr;
    QStringEdit* m_pFile = nullptr;
    QButton* m_pBrowseFile = nullptr;
    QButton* m_pOpenFolder = nullptr;
    QTitleFrame* m_pAccessTitle = nullptr;
    QStringEdit* m_pAccessName = nullptr;
};

// The maker the property pane uses for data objects.
QPropertyForm* MakeDataEditForm(wxWindow* pPane);

// The preview templates in "other\preview" of the program's root folder
// ("\" form, single separators): the one record page the SQL data set
// editor shows, and the result list the product filter editor shows.
std::u16string GetDataPreviewPath(std::u16string_view rootFolder);
std::u16string GetDataListPreviewPath(std::u16string_view rootFolder);

}  // namespace zelk
