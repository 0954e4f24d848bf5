/*
 * Lets form controls read and write single properties of model objects while holding only an
 * identifier and a property code. The identifier is resolved again on each call, so no object
 * pointer is kept between calls. For lists, ReadBoundChoices casts the object to the kind that
 * owns the code and lets a Fill helper build the items; WriteBoundChoice later takes that same
 * list back, so the order and numbers a helper chose decide what a write does. The spin functions
 * at the end touch no object and only compute the next index.
 */
#include "model/QBoundProperty.h"

#include "model/QNodeCast.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"

#include <algorithm>

namespace zelk {

namespace {

// WriteBoundChoice tells the items of these lists apart by the numbers in itemValues, not by their
// text, so the wording here does not affect what a choice sets.
constexpr char16_t kContentKindGeneral[] = u"一般・コンテンツ";
constexpr char16_t kContentKindData[] = u"データ・コンテンツ";
constexpr char16_t kDataFormatCommon[] = u"一般 Accessデータ形式(.mdb)";
constexpr char16_t kDataFormatZelk[] = u"Zelmartデータ形式(.mdb)";
constexpr char16_t kFilterZelmart[] = u"Zelmart絞込み";
constexpr char16_t kFilterSql[] = u"一般 SQL";
constexpr char16_t kFilterSimple[] = u"簡単絞込み";

// The file names of a template folder that match the extension pattern,
// sorted by name; none when the folder does not exist.
std::vector<std::u16string> TemplateFiles(const std::u16string& folder, std::u16string_view pattern) {
    std::vector<std::u16string> names;
    if (folder.empty() || !FolderExists(folder)) return names;
    std::u16string search = folder;
    // The folder may come with or without its closing backslash; adding it only when missing gives
    // one separator before the pattern. back() needs a non-empty string, which the return above
    // ensures.
    if (search.back() != u'\\') search += u'\\';
    search += pattern;
    ListFileNames(search, names);
    return names;
}

// Compares exactly, so a name that differs only in letter case is not found. The -1 goes straight
// into nSelection: a template whose file has gone from the folder shows as no selection.
int IndexOf(const std::vector<std::u16string>& values, std::u16string_view value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

// The nearest data object above a data set; null when the chain has none.
const QData* DataObjectAbove(const QNode& node) {
    // Starts at the parent, so the node itself is never the answer, and data sets nested in one
    // another are climbed through until a data object appears.
    for (QNode* pUp = node.m_pParent; pUp; pUp = pUp->m_pParent)
        if (const QData* pData = AsData(pUp)) return pData;
    return nullptr;
}

// GetMenuKindLabels appends to the list and returns an index into it, which fits only because
// out.values arrives empty. itemValues stays empty, as the write goes by label.
void FillMenuKind(QCategory& menu, QBoundChoices& out) {
    out.nSelection = menu.GetMenuKindLabels(out.values);
}

void FillPageTemplate(QPage& page, QBoundChoices& out) {
    out.values = TemplateFiles(GetPageTemplateFolder(&page), u"*.html");
    out.nSelection = IndexOf(out.values, page.GetTemplateName());
}

void FillContentTemplate(QContent& content, QBoundChoices& out) {
    out.values = TemplateFiles(GetContentTemplateFolder(&content), u"*.content");
    out.nSelection = IndexOf(out.values, content.GetTemplateName());
}

void FillContentKind(QContent& content, QBoundChoices& out) {
    out.values = {kContentKindGeneral, kContentKindData};
    out.itemValues = {QCONTENT_GENERAL, QCONTENT_DATA};
    if (content.IsGeneralContent()) out.nSelection = 0;
    if (content.IsDataContent()) out.nSelection = 1;
}

// The stored index may not fit the present list, so it is checked first: with three choices 0 to 2
// select an item, while -1 or 3 leaves no selection.
void FillContentChoice(QContent& content, QBoundChoices& out) {
    out.values = content.m_choices;
    const int nChoice = content.GetChoiceIndex();
    if (nChoice >= 0 && nChoice < static_cast<int>(out.values.size())) out.nSelection = nChoice;
}

void FillDataFormat(QData& data, QBoundChoices& out) {
    out.values = {kDataFormatCommon, kDataFormatZelk};
    out.itemValues = {QDATA_SOURCE_COMMON, QDATA_SOURCE_ZELK};
    // These are bit tests rather than a comparison, and the later one wins: flags holding both
    // bits select item 1, flags holding neither leave -1.
    if (data.m_dwFlags & QDATA_SOURCE_COMMON) out.nSelection = 0;
    if (data.m_dwFlags & QDATA_SOURCE_ZELK) out.nSelection = 1;
}

// The Zelmart item comes first when offered and shifts the others: SQL (1) is item 1 under a
// Zelmart data object but item 0 elsewhere. That is why the selection is looked up by number, not
// taken from a fixed position.
void FillFilterKind(QDataSet& dataSet, QBoundChoices& out) {
    const QData* pData = DataObjectAbove(dataSet);
    const bool bZelmart = pData && (pData->m_dwFlags & QDATA_SOURCE_ZELK) != 0;
    if (bZelmart) {
        out.values = {kFilterZelmart, kFilterSql, kFilterSimple};
        out.itemValues = {4, 1, 2};
    } else {
        out.values = {kFilterSql, kFilterSimple};
        out.itemValues = {1, 2};
    }
    // A data set of kind 4 that does not lie under a Zelmart data object matches nothing here and
    // keeps -1; its stored kind is left alone.
    const auto found = std::find(out.itemValues.begin(), out.itemValues.end(),
                                 static_cast<std::int64_t>(dataSet.GetFilterKind()));
    if (found != out.itemValues.end()) out.nSelection = static_cast<int>(found - out.itemValues.begin());
}

}  // namespace

QNode* FindBoundObject(const QObjectId& id) {
    // Serial 0 is turned away before the search, so an unbound control never reaches the project.
    if (id.m_nSerial == 0) return nullptr;
    return g_workspace.m_project.FindById(id, true);
}

bool ReadBoundText(const QObjectId& id, std::uint32_t nCode, std::u16string& out) {
    out.clear();
    const QNode* pObject = FindBoundObject(id);
    return pObject && pObject->GetFieldText(nCode, out);
}

bool WriteBoundText(const QObjectId& id, std::uint32_t nCode, std::u16string_view text) {
    QNode* pObject = FindBoundObject(id);
    // A result of zero or less means the object took nothing, so it is not stamped and the project
    // does not count as changed.
    if (!pObject || pObject->SetFieldText(nCode, text) <= 0) return false;
    // Not every property of a kind stamps as it is set; an edit in a form
    // must still count as a change of the project, or closing would lose it.
    pObject->Stamp();
    return true;
}

int ReadBoundCheck(const QObjectId& id, std::uint32_t nCode) {
    const QNode* pObject = FindBoundObject(id);
    if (!pObject) return -1;
    return nCode == QP_ENABLED && pObject->IsEnabled() ? 1 : 0;
}

// True means the flag was passed on, even if the object already had that state.
bool WriteBoundCheck(const QObjectId& id, std::uint32_t nCode, bool bChecked) {
    if (nCode != QP_ENABLED) return false;
    QNode* pObject = FindBoundObject(id);
    if (!pObject) return false;
    pObject->SetEnabled(bChecked);
    return true;
}

QBoundChoices ReadBoundChoices(const QObjectId& id, std::uint32_t nCode) {
    QBoundChoices out;
    QNode* pObject = FindBoundObject(id);
    if (!pObject) return out;
    // When the object is not of the kind a code belongs to, the default result goes out. Its list
    // has no items, so WriteBoundChoice refuses any selection made from it.
    switch (nCode) {
    case QP_MENU_KIND:
        if (QCategory* pMenu = AsMenu(pObject)) FillMenuKind(*pMenu, out);
        break;
    case QP_PAGE_TEMPLATE:
        if (QPage* pPage = AsPage(pObject)) FillPageTemplate(*pPage, out);
        break;
    case QP_CONTENT_TEMPLATE:
        if (QContent* pContent = AsContent(pObject)) FillContentTemplate(*pContent, out);
        break;
    case QP_CONTENT_KIND:
        if (QContent* pContent = AsContent(pObject)) FillContentKind(*pContent, out);
        break;
    case QP_CONTENT_CHOICE:
        if (QContent* pContent = AsContent(pObject)) FillContentChoice(*pContent, out);
        break;
    case QP_DATA_SOURCE:
        if (QData* pData = AsData(pObject)) FillDataFormat(*pData, out);
        break;
    case QP_DATASET_FILTER_KIND:
        if (QDataSet* pDataSet = AsDataSet(pObject)) FillFilterKind(*pDataSet, out);
        break;
    default:
        break;
    }
    return out;
}

bool WriteBoundChoice(const QObjectId& id, std::uint32_t nCode, const QBoundChoices& choices, int nSelection) {
    // The range is checked against the list the caller hands in, not a freshly built one, so the
    // write follows what the user saw.
    if (nSelection < 0 || nSelection >= static_cast<int>(choices.values.size())) return false;
    QNode* pObject = FindBoundObject(id);
    if (!pObject) return false;
    const std::u16string& text = choices.values[nSelection];
    // Numbers count only when there is one for each item. Otherwise nValue is -1, which the
    // number-coded cases below refuse, while the cases that go by text or position ignore it.
    const bool bHasValue = choices.itemValues.size() == choices.values.size();
    const std::int64_t nValue = bHasValue ? choices.itemValues[nSelection] : -1;
    switch (nCode) {
    case QP_MENU_KIND:
        if (QCategory* pMenu = AsMenu(pObject)) return pMenu->SetMenuKindByLabel(text);
        return false;
    case QP_PAGE_TEMPLATE:
        if (QPage* pPage = AsPage(pObject)) {
            pPage->SetTemplateName(text);
            return true;
        }
        return false;
    case QP_CONTENT_TEMPLATE:
        if (QContent* pContent = AsContent(pObject)) {
            pContent->SetTemplate(text);
            return true;
        }
        return false;
    case QP_CONTENT_KIND:
        if (QContent* pContent = AsContent(pObject)) {
            if (nValue == QCONTENT_GENERAL) pContent->SetGeneralContent();
            else if (nValue == QCONTENT_DATA) pContent->SetDataContent();
            else return false;
            return true;
        }
        return false;
    case QP_CONTENT_CHOICE:
        if (QContent* pContent = AsContent(pObject)) return pContent->SetChoiceIndex(nSelection);
        return false;
    case QP_DATA_SOURCE:
        if (QData* pData = AsData(pObject)) {
            if (nValue == QDATA_SOURCE_COMMON) pData->SetSourceCommon();
            else if (nValue == QDATA_SOURCE_ZELK) pData->SetSourceZelk();
            else return false;
            return true;
        }
        return false;
    case QP_DATASET_FILTER_KIND:
        // The test for a positive number comes before the cast, which would turn -1 into
        // 4294967295.
        if (QDataSet* pDataSet = AsDataSet(pObject))
            return nValue > 0 && pDataSet->SetFilterKind(static_cast<std::uint32_t>(nValue));
        return false;
    default:
        return false;
    }
}

int NormaliseSpinDelta(int nDelta) {
    return nDelta > 0 ? 1 : nDelta < 0 ? -1 : 0;
}

int StepSelection(int nCurrent, int nDelta, int nCount) {
    // An empty list must return here, since std::clamp is undefined when its upper bound (-1) lies
    // below the lower one. Otherwise, with three items, a delta of 5 at item 2 gives 3, held to 2;
    // from no selection (-1), a step up or down leads to 0.
    if (nCount <= 0) return 0;
    return std::clamp(nCurrent + NormaliseSpinDelta(nDelta), 0, nCount - 1);
}

}  // namespace zelk
