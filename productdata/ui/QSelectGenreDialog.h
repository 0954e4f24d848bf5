#pragma once
// QSelectGenreDialog chooses the genres of the filter editor's genre
// condition: the whole genre tree with check boxes on the left, the chosen
// genres as a check list on the right. Checking a genre in the tree adds it
// to the list, unchecking removes it; the list's boxes switch the entries'
// marks. It works on copies (QGenrePickerModel): the caller's condition
// changes only on OK.

#include "productdata/QGenrePickerModel.h"

#include <wx/dialog.h>

namespace zelk {

class QCheckList;
class QControlEvent;
class QGenreTree;
class QTitleFrame;

class QSelectGenreDialog : public wxDialog {
public:
    enum { IDD = 186, IDC_GENRE_TREE = 1176, IDC_CHOSEN = 1287, IDC_TREE_TITLE = 1292, IDC_LIST_TITLE = 1043 };

    explicit QSelectGenreDialog(wxWindow* pParent = nullptr);

    // The tree to copy and the condition to edit (written back on OK).
    void SetData(const QGenreNode& tree, QCondition& condition);

    int ShowModal() override;

    QGenreTree* GetTree() const { return m_pTree; }
    QCheckList* GetChosenList() const { return m_pChosen; }
    QGenrePickerModel& GetModel() { return m_model; }

private:
    void FillChosenList();
    void OnGenreChecked(QControlEvent& event);
    void OnOK(wxCommandEvent& event);

    QGenrePickerModel m_model;
    QTitleFrame* m_pTreeTitle = nullptr;
    QTitleFrame* m_pListTitle = nullptr;
    QGenreTree* m_pTree = nullptr;
    QCheckList* m_pChosen = nullptr;
};

}  // namespace zelk
