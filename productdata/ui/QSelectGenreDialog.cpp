/*
 * Lets the user pick genres in a tree and mirrors the choice in a check list, both working on
 * m_model. SetData must come before ShowModal, which fills the two controls from the model. Each
 * check in the tree then rebuilds the model's chosen list and refills the right side, and OK hands
 * the result to the caller's condition.
 */
#include "productdata/ui/QSelectGenreDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckList.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QGenreTree.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/sizer.h>

namespace zelk {

QSelectGenreDialog::QSelectGenreDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"　　ジャンル選択 ダイアログ"), wxDefaultPosition, wxSize(750, 650),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetFont(GetControlFont());
    m_pTreeTitle = new QTitleFrame(this, IDC_TREE_TITLE, ToWx(u"ジャンル データ"), wxDefaultPosition, wxSize(-1, 20));
    m_pListTitle =
        new QTitleFrame(this, IDC_LIST_TITLE, ToWx(u"選択されている ジャンル"), wxDefaultPosition, wxSize(-1, 20));
    m_pTree = new QGenreTree(this, IDC_GENRE_TREE, wxDefaultPosition, wxSize(330, 560));
    m_pChosen = new QCheckList(this, IDC_CHOSEN, wxDefaultPosition, wxSize(400, 560));

    auto* pLeft = new wxBoxSizer(wxVERTICAL);
    pLeft->Add(m_pTreeTitle, 0, wxEXPAND);
    pLeft->Add(m_pTree, 1, wxEXPAND | wxTOP, 2);
    auto* pRight = new wxBoxSizer(wxVERTICAL);
    pRight->Add(m_pListTitle, 0, wxEXPAND);
    pRight->Add(m_pChosen, 1, wxEXPAND | wxTOP, 2);
    auto* pLists = new wxBoxSizer(wxHORIZONTAL);
    // The factors 45 and 55 add up to 100, so they read as percentages of the width the two sides
    // share.
    pLists->Add(pLeft, 45, wxEXPAND | wxALL, 4);
    pLists->Add(pRight, 55, wxEXPAND | wxALL, 4);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pLists, 1, wxEXPAND);
    pSizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
    SetSizer(pSizer);
    if (wxWindow* pCancel = FindWindow(wxID_CANCEL)) pCancel->SetLabel(ToWx(u"キャンセル"));

    Bind(QM_GENRE_CHECKED, &QSelectGenreDialog::OnGenreChecked, this);
    Bind(wxEVT_BUTTON, &QSelectGenreDialog::OnOK, this, wxID_OK);
}

void QSelectGenreDialog::SetData(const QGenreNode& tree, QCondition& condition) { m_model.Begin(tree, condition); }

void QSelectGenreDialog::FillChosenList() {
    // The list gets a pointer to the texts inside m_model, so it must be filled again whenever the
    // model rebuilds them.
    m_pChosen->FillFromMarkedStrings(&m_model.GetCondition().m_texts, ToWx(u"ジャンル"));
}

int QSelectGenreDialog::ShowModal() {
    Layout();
    FillChosenList();
    // The tree's boxes are set from the nodes as their items are made.
    m_pTree->SetRoot(&m_model.GetRoot());
    m_pTree->ExpandAll();
    return wxDialog::ShowModal();
}

void QSelectGenreDialog::OnGenreChecked(QControlEvent&) {
    // The model comes first: the list is filled from what this call leaves in it.
    m_model.RebuildChosenList();
    FillChosenList();
}

void QSelectGenreDialog::OnOK(wxCommandEvent&) {
    // Accept runs before the modal loop ends, so the condition is ready when ShowModal returns.
    // Cancel never gets here.
    m_model.Accept();
    EndModal(wxID_OK);
}

}  // namespace zelk
