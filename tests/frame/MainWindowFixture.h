#pragma once
// The fixture of the window tests that need the whole main window: a fresh
// program root, the program's tree icons, a shown main window of a fixed
// size and a document that made a new project in it (one site of the
// default template). Everything the tests change in the workspace is put
// back afterwards.

#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/QTreeImages.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zelk::testing {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedRoot = g_workspace.m_strRootFolder;
        g_bSettingsLoaded = false;
        g_workspace.m_dataSources.Clear();
        g_workspace.m_strRootFolder = m_root.Root();
        g_workspace.m_pTreeImages = &m_images;

        m_pFrame = new CMainFrame;
        m_pFrame->Restore();
        m_pFrame->SetClientSize(1200, 900);
        m_doc.SetFrame(m_pFrame);
        m_pFrame->Show();
        ASSERT_TRUE(PumpUntil([this] { return m_pFrame->IsShownOnScreen(); }));
        ASSERT_TRUE(m_doc.FileNew());
        PumpEvents(100);
        m_notifier.Clear();  // the settings' load asks for the product data
    }

    void TearDown() override {
        m_doc.SetFrame(nullptr);
        if (m_pFrame) m_pFrame->Destroy();
        PumpEvents(50);
        g_workspace.m_pTreeImages = nullptr;
        g_workspace.m_pDocument = nullptr;
        g_workspace.m_project.Reset();
        g_workspace.m_dataSources.Clear();
        g_workspace.m_toolPaths = QToolPaths();
        g_workspace.m_strRootFolder = m_savedRoot;
        g_bSettingsLoaded = false;
    }

    // The first site of the project the document made.
    static QSite* FirstSite() { return g_workspace.m_project.m_sites.GetAt(0); }

    ScopedRoot m_root;
    std::u16string m_savedRoot;
    RecordingNotifier m_notifier;
    QTreeImages m_images;
    CTvix2Doc m_doc{ID_FILE_MRU_FILE1};
    CMainFrame* m_pFrame = nullptr;
};

}  // namespace zelk::testing
