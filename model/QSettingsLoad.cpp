// The one-time start-up load of the workspace.

#include "engine/QScriptCompiler.h"
#include "model/QIniFile.h"
#include "model/QProductData.h"
#include "model/QProgramRoot.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/QNotifier.h"

namespace zelk {

namespace {

constexpr char16_t kProductListsMissing[] =
    u"Zelmartデータを処理するために必要なファイルの準備が必要です。\r\n"
    u"「Zelmart」メニューの「データアップデート」を実行して、データファイルを準備してください。";

}  // namespace

void QWorkspace::LoadSettings() {
    // Set before anything else, so that a load that meets missing files is
    // never attempted again in this run.
    if (g_bSettingsLoaded) return;
    g_bSettingsLoaded = true;

    PrepareProgramRoot(m_strRootFolder);
    m_nOsVersion = GetOsVersionCode();

    // Without a root nothing is read: a relative path would name files in
    // whatever folder the program was started from.
    QIniFile ini;
    if (!m_strRootFolder.empty()) ini.SetPathIfExists(m_strRootFolder + kSettingsFileName);
    m_settings.Load(ini);

    // "tools.ini" when it exists, else the same section of "sitova.ini".
    if (!m_strRootFolder.empty()) ini.SetPathIfExists(m_strRootFolder + kToolsFileName);
    m_toolPaths.Load(ini);

    // A definition that fails to load is left out, and the next takes its
    // index (its database slot).
    if (!m_strRootFolder.empty()) {
        for (int i = 0; i < m_settings.m_nDataSourceCount; ++i) {
            m_dataSources.Add(m_strRootFolder + m_settings.m_definitionFiles[i], m_settings.m_prefixes[i]);
        }
    }

    QProductData* pProductData = GetProductData();
    if (pProductData) pProductData->OpenDataSources(*this);

    RenewTemporaryFolder(m_strRootFolder);

    BuildScriptGrammar();

    // The images themselves are the frame's: it loads them into its list.
    if (m_pTreeImages) m_pTreeImages->LoadIcons(kTreeIconResources);

    const int nLists = pProductData ? pProductData->LoadProductLists(*this) : 0;
    if (nLists == 0) NotifyUser(kProductListsMissing, QMB_OK);
}

}  // namespace zelk
