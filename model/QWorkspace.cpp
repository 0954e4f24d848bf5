#include "model/QWorkspace.h"

#include "model/QGenreNode.h"

#include <chrono>
#include <thread>

namespace zelk {

namespace {

// How long BeginProgress waits for a new window to show its caption.
constexpr auto kProgressShowLimit = std::chrono::milliseconds(5000);
constexpr auto kProgressLookInterval = std::chrono::milliseconds(30);

// Every "\\" becomes "\", in one pass from the left (so "\\\\" becomes
// "\\"): the composed paths join a root that ends in "\" with "\" + name.
std::u16string HalveDoubleSeparators(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out.push_back(path[i]);
        if (path[i] == u'\\' && i + 1 < path.size() && path[i + 1] == u'\\') ++i;
    }
    return out;
}

}  // namespace

bool g_bSettingsLoaded = false;
QWorkspace g_workspace;

std::u16string TemporaryFolderName() { return u"temporary"; }
std::u16string DataFolderName() { return u"data"; }
std::u16string OtherFolderName() { return u"other"; }
std::u16string DataSourceFolderName() { return u"data_source"; }

QWorkspace::QWorkspace() : m_pGenreRoot(std::make_unique<QGenreNode>(nullptr, u"TOP")) {}

QWorkspace::~QWorkspace() {
    // The project's objects may point into the data sources and databases:
    // they go first.
    m_project.Reset();
    m_pGenreRoot.reset();
}

std::u16string QWorkspace::GetDataFolder(int nIndex) const {
    const QDataSource* pSource = m_dataSources.GetAt(nIndex);
    if (!pSource) return {};
    std::u16string path = m_strRootFolder;
    path += u'\\';
    path += DataFolderName();
    path += u'\\';
    path += pSource->m_db.m_strBaseFolder;
    return HalveDoubleSeparators(path);
}

std::u16string QWorkspace::GetProductDataPath(int nIndex) const {
    const QDataSource* pSource = m_dataSources.GetAt(nIndex);
    if (!pSource) return {};
    return HalveDoubleSeparators(GetDataFolder(nIndex) + u'\\' + pSource->m_db.m_strProductFile);
}

std::u16string QWorkspace::GetUserDataPath(int nIndex) const {
    const QDataSource* pSource = m_dataSources.GetAt(nIndex);
    if (!pSource) return {};
    return HalveDoubleSeparators(GetDataFolder(nIndex) + u'\\' + pSource->m_db.m_strUserFile);
}

std::u16string QWorkspace::GetUserDataTemplatePath(int nIndex) const {
    const QDataSource* pSource = m_dataSources.GetAt(nIndex);
    if (!pSource) return {};
    std::u16string path = m_strRootFolder;
    path += u'\\';
    path += OtherFolderName();
    path += u'\\';
    path += DataSourceFolderName();
    path += u'\\';
    path += pSource->m_db.m_strUserFile;
    return HalveDoubleSeparators(path);
}

bool QWorkspace::BeginProgress(const char16_t* pTitle, int nRange) {
    QProgressState& state = m_progress;
    {
        std::lock_guard<std::mutex> lock(state.m_cs);
        if (state.m_pThread) return false;
        state.m_strTitle = pTitle ? std::u16string(pTitle) : std::u16string();
        state.m_strText.clear();
        state.m_nPosition = 0;
        state.m_nRange = nRange;
        state.m_nState.store(QPS_OPENED);
    }

    std::unique_ptr<QProgressWindow> pWindow;
    if (m_pProgressFactory) pWindow = m_pProgressFactory->CreateProgressWindow();
    if (!pWindow) {
        DropProgressWindow();
        return false;
    }
    QProgressWindow* pOpened = pWindow.get();
    {
        std::lock_guard<std::mutex> lock(state.m_cs);
        state.m_pThread = std::move(pWindow);
    }
    if (!pOpened->Open(state)) {
        // Never on screen: nothing to close, only to drop.
        DropProgressWindow();
        return false;
    }

    // The caller goes on only once the window shows its caption. A window
    // that never does is given up rather than waited for for ever.
    const auto start = std::chrono::steady_clock::now();
    while (state.m_nState.load() == QPS_OPENED) {
        pOpened->Pump();
        if (state.m_nState.load() != QPS_OPENED) break;
        if (std::chrono::steady_clock::now() - start >= kProgressShowLimit) {
            EndProgress();
            return false;
        }
        std::this_thread::sleep_for(kProgressLookInterval);
    }
    return true;
}

bool QWorkspace::EndProgress() {
    QProgressWindow* pWindow;
    {
        std::lock_guard<std::mutex> lock(m_progress.m_cs);
        pWindow = m_progress.m_pThread.get();
    }
    if (!pWindow) return false;
    // Outside the lock: the window may take it while it closes.
    pWindow->Close();
    DropProgressWindow();
    return true;
}

void QWorkspace::DropProgressWindow() {
    std::unique_ptr<QProgressWindow> pDropped;
    {
        std::lock_guard<std::mutex> lock(m_progress.m_cs);
        pDropped = std::move(m_progress.m_pThread);
        m_progress.m_nState.store(0);
        m_progress.m_nPosition = 0;
        m_progress.m_nRange = 0;
        m_progress.m_strTitle.clear();
        m_progress.m_strText.clear();
    }
    // The window is destroyed here, outside the lock, which it may take.
}

}  // namespace zelk
