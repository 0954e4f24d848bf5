#pragma once
// The property form of the project: its identifier, its name (which is also
// its title and the text of its project-tree item) and its memo.

#include "forms/QPropertyFormBase.h"

namespace zelk {

class QStringEdit;
class QTitleFrame;

class QProjectEditForm : public QPropertyFormBase {
public:
    enum {
        IDD = 134,
        IDC_ID_TITLE = 1010,
        IDC_ID = 1011,
        IDC_NAME_TITLE = 1012,
        IDC_NAME = 1013,
        IDC_MEMO_TITLE = 1014,
        IDC_MEMO = 1015,
    };

    explicit QProjectEditForm(wxWindow* pPane);

    // Shows the project when the project tree selects it; otherwise the
    // form keeps what it showed.
    void SetObject(QNode* pObject) override;

    QStringEdit* GetIdEdit() const { return m_pId; }
    QStringEdit* GetNameEdit() const { return m_pName; }
    QStringEdit* GetMemoEdit() const { return m_pMemo; }

protected:
    void LayOut(int nWidth, int nHeight) override;

private:
    QTitleFrame* m_pIdTitle = nullptr;
    QTitleFrame* m_pNameTitle = nullptr;
    QStringEdit* m_pId = nullptr;
    QStringEdit* m_pName = nullptr;
    QTitleFrame* m_pMemoTitle = nullptr;
    QStringEdit* m_pMemo = nullptr;
};

QPropertyForm* MakeProjectEditForm(wxWindow* pPane);

}  // namespace zelk
