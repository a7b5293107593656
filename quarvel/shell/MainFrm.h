#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPrinter;

namespace platform {
class SettingsStore;
}
namespace screenqt {
class ProgressPane;
class StoppableHost;
class TrafficHistory;
class TrafficHistoryWindow;
}  // namespace screenqt

namespace quarvel {

class CQuarvelDoc;
class CQuarvelView;

// The main window: menus, accelerators, toolbar, the status bar with its four
// panes, the traffic view, and the file and print commands.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CQuarvelDoc& doc, screenqt::StoppableHost& host, platform::SettingsStore& settings,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQuarvelView* view() const { return m_view; }
    // Pane 0 is the message pane; the text is drawn at once.
    void setStatusText(const QString& text, int pane = 0);
    QLabel* statusPane(int pane) const;
    // On the simulated meter: a pane beside the message pane naming the meter's address.
    void setDemoAddress(const QString& address);
    QLabel* demoAddressPane() const { return m_demoPane; }
    // "第 n / N 项" and the bar of a running pass.
    screenqt::ProgressPane* progressPane() const { return m_progress; }
    // A menu command by its caption, with or without access key ("综合信息").
    QAction* action(const QString& caption) const;
    QList<QMenu*> menus() const;
    // Every frame of the run, shown by 查看 > 通信记录.
    screenqt::TrafficHistory& history() const { return *m_history; }
    // Opens (or raises) the 通信记录 window.
    screenqt::TrafficHistoryWindow* showHistory();

    bool openFile(const QString& path);
    bool saveFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    QAction* addCommand(QMenu* menu, const QString& caption, const QString& prompt);
    void onOpen();
    void onSave();
    void onPrint();
    void onPrintPreview();
    void onPrintSetup();
    void onNew();
    void onAbout();
    void addRecentFile(const QString& path);
    void rebuildRecentFiles();
    QAction* triggerFor(int key) const;

    CQuarvelDoc& m_doc;
    platform::SettingsStore& m_settings;
    CQuarvelView* m_view = nullptr;
    QList<QLabel*> m_panes;
    QLabel* m_demoPane = nullptr;
    screenqt::ProgressPane* m_progress = nullptr;
    QList<QAction*> m_commands;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentAnchor = nullptr;
    QList<QAction*> m_recentActions;
    std::unique_ptr<QPrinter> m_printer;
    screenqt::TrafficHistory* m_history = nullptr;
    screenqt::TrafficHistoryWindow* m_historyWindow = nullptr;
};

}  // namespace quarvel
