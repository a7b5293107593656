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

namespace quarvel {

class CMainFrame;
class CQuarvelDoc;
class QuarvelLink;

struct AppOptions {
    bool demo = false;     // attach the simulated meter instead of a serial port
    QString settingsFile;  // another settings file instead of the user's store
    QString documentPath;  // a traffic file to show at start
    QString demoAddress;   // the simulated meter's address (12 hex digits); empty: its own
};

// The application: settings store "Quarvel", the link, the document and the
// main window, started in the order the program has always used.
class CQuarvelApp {
public:
    explicit CQuarvelApp(const AppOptions& options);
    ~CQuarvelApp();

    // Builds everything and shows the main window maximized with its title.
    void InitInstance(bool show = true);

    static QString windowTitle(bool simulated);

    CMainFrame& mainFrame() { return *m_frame; }
    CQuarvelDoc& document() { return *m_doc; }
    QuarvelLink& link() { return *m_link; }
    platform::SettingsStore& settings() { return *m_settings; }
    screenqt::GuiHost& host() { return *m_host; }

    // Writes PNG pictures of the main window and of every available screen.
    bool saveScreenshots(const QString& folder, QString* error);

private:
    // Gives the simulated meter the chosen address and shows the address it answers to.
    void showDemoAddress();

    void showSampleTraffic();

    AppOptions m_options;
    std::unique_ptr<platform::SettingsStore> m_settings;
    std::unique_ptr<platform::Clock> m_clock;
    std::unique_ptr<screenqt::GuiHost> m_host;
    std::unique_ptr<QuarvelLink> m_link;
    std::unique_ptr<CQuarvelDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace quarvel
