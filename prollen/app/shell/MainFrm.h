#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <optional>

#include "common/screen/Screen.h"

class QAction;
class QLabel;
class QMenu;

namespace screenqt {
class PassRunner;
class ProgressPane;
class StoppableHost;
class TrafficHistory;
class TrafficHistoryWindow;
}  // namespace screenqt

namespace prollen {

class CProllenView;
class ProllenCatalog;

// Prollen's main window: the menu with every command and its status-bar prompt,
// six status panes, and the traffic view. Screens open as modal dialogs;
// commands without a screen run while the window keeps painting.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(ProllenCatalog& catalog, screenqt::StoppableHost& host, QWidget* parent = nullptr);
    ~CMainFrame() override;

    static QString windowTitleText();
    // On the simulated meter: "（模拟电表）" after the title and a pane saying so.
    void markDemo();
    QLabel* demoPane() const { return m_demoPane; }

    CProllenView* view() const { return m_view; }
    void setStatusText(const QString& text, int pane = 0);
    QLabel* statusPane(int pane) const;
    // "第 n / N 项" and the bar of a running pass.
    screenqt::ProgressPane* progressPane() const { return m_progress; }
    // A menu command by its caption, with or without access key.
    QAction* action(const QString& caption) const;

    void openScreen(const QString& caption);
    void runCommand(const QString& caption);
    bool commandRunning() const;

    // Every frame of the run, shown by 查看 > 通信记录.
    screenqt::TrafficHistory& history() const { return *m_history; }
    screenqt::TrafficHistoryWindow* showHistory();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The catalog's entry of a menu caption.
    std::optional<screen::ScreenEntry> entry(const QString& caption) const;
    void createMenus();
    void createStatusBar();
    void onAbout();

    ProllenCatalog& m_catalog;
    screenqt::StoppableHost& m_host;
    screenqt::PassRunner* m_runner = nullptr;
    CProllenView* m_view = nullptr;
    QList<QLabel*> m_panes;
    screenqt::ProgressPane* m_progress = nullptr;
    QLabel* m_demoPane = nullptr;
    QList<QAction*> m_commands;
    screenqt::TrafficHistory* m_history = nullptr;
    screenqt::TrafficHistoryWindow* m_historyWindow = nullptr;
    QMenu* m_historyMenu = nullptr;
};

}  // namespace prollen
