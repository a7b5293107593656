#pragma once

#include <QString>
#include <memory>

namespace platform {
class Clock;
class SettingsStore;
}  // namespace platform
namespace screenqt {
class GuiHost;
}

namespace prollen {

class CMainFrame;
class ProllenCatalog;
class ProllenLink;

struct AppOptions {
    bool demo = false;     // the simulated meter on an in-memory line instead of a port
    QString settingsFile;  // another settings file instead of the user's store
};

// The application: settings store "Prollen", the link, the screens and the main window.
class CProllenApp {
public:
    explicit CProllenApp(const AppOptions& options);
    ~CProllenApp();

    // Builds everything, shows the main window maximized and, with `startUp`,
    // runs the start-up (first-start keys, port opening and its message box).
    void InitInstance(bool show = true, bool startUp = true);

    CMainFrame& mainFrame() { return *m_frame; }
    ProllenLink& link() { return *m_link; }
    platform::SettingsStore& settings() { return *m_settings; }
    screenqt::GuiHost& host() { return *m_host; }

    // Writes PNG pictures of the main window and of every screen into a folder.
    bool saveScreenshots(const QString& folder, QString* error);

private:
    AppOptions m_options;
    std::unique_ptr<platform::SettingsStore> m_settings;
    std::unique_ptr<platform::Clock> m_clock;
    std::unique_ptr<screenqt::GuiHost> m_host;
    std::unique_ptr<ProllenLink> m_link;
    std::unique_ptr<ProllenCatalog> m_catalog;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace prollen
