#pragma once
// Typed views of project objects: an object as the class its kind code
// names, and the class questions that the editing commands ask. A node
// could carry a kind code without being of the class that the kind's lists
// hold, so both the code and the class must agree.

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QNodeKinds.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"

#include <cstdint>

namespace zelk {

// The object as T, or null when it is null, its kind code is not nKind or
// it is not a T.
template <class T>
T* As(QNode* pObject, std::int32_t nKind) {
    if (!pObject || pObject->m_nKind != nKind) return nullptr;
    return dynamic_cast<T*>(pObject);
}

template <class T>
const T* As(const QNode* pObject, std::int32_t nKind) {
    if (!pObject || pObject->m_nKind != nKind) return nullptr;
    return dynamic_cast<const T*>(pObject);
}

inline QProject* AsProject(QNode* p) { return As<QProject>(p, QK_PROJECT); }
inline QSite* AsSite(QNode* p) { return As<QSite>(p, QK_SITE); }
inline QClass* AsClass(QNode* p) { return As<QClass>(p, QK_CLASS); }
inline QCategory* AsMenu(QNode* p) { return As<QCategory>(p, QK_MENU); }
inline QPage* AsPage(QNode* p) { return As<QPage>(p, QK_PAGE); }
inline QContent* AsContent(QNode* p) { return As<QContent>(p, QK_CONTENT); }
inline QData* AsData(QNode* p) { return As<QData>(p, QK_DATA); }
inline QDataSet* AsDataSet(QNode* p) { return As<QDataSet>(p, QK_DATASET); }

inline bool HasClassBits(const QClass& cls, std::uint32_t nBits) { return (cls.m_dwFlags & nBits) != 0; }

// The top menu of a menu-and-page class: its first menu, when that one is
// the top menu; null otherwise.
inline QCategory* TopMenuOf(const QClass& cls) {
    if (!HasClassBits(cls, QCLASS_MENUS)) return nullptr;
    QCategory* const pFirst = cls.m_menus.GetAt(0);
    return pFirst && pFirst->IsTopMenu() ? pFirst : nullptr;
}

}  // namespace zelk
