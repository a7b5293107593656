// quarvel-cli: runs any Quarvel screen's buttons without a window and prints JSON.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/DemoBus.h"
#include "cli/core/CliRunner.h"
#include "common/platform/SettingsStore.h"
#include "quarvel/link/Communication.h"
#include "quarvel/shell/QuarvelLink.h"
#include "quarvel/shell/QuarvelScreens.h"
#include "sim/MeterSim.h"

namespace {

// The link is built at once; its port opens before the first pass that talks to
// the meter (the link opens it itself on the first send otherwise).
class QuarvelAttachment final : public cli::Attachment {
public:
    // With a single demo address and no bus, the link uses the simulated meter line; with a bus,
    // the system line talks to the bus device that attach set as COMPORT.
    QuarvelAttachment(cli::LinkSetup& setup, std::unique_ptr<cli::DemoBus> bus)
        : m_bus(std::move(bus)),
          m_link(setup.demo && !m_bus ? quarvel::QuarvelLink::Line::SimulatedMeter
                                      : quarvel::QuarvelLink::Line::System,
                 setup.settings, setup.host, setup.clock, false) {
        // When a simulated meter exists, it answers at the first demo address.
        if (m_link.meter() && !setup.demoAddresses.isEmpty())
            m_link.meter()->setAddress(setup.demoAddresses.front());
    }
    quarvel::QuarvelLink& link() { return m_link; }

    // On failure the port is closed again, and an empty error gets a fixed text.
    bool openLine(QString& error) override {
        if (m_link.comm().OpenPort()) return true;
        error = m_link.comm().port().lastError();
        if (error.isEmpty()) error = QStringLiteral("the port refused its line settings");
        m_link.comm().port().close();
        return false;
    }

private:
    std::unique_ptr<cli::DemoBus> m_bus;  // several demo meters on one line, or none
    quarvel::QuarvelLink m_link;
};

}  // namespace

int main(int argc, char** argv) {
    cli::reserveStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quarvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QP_VERSION));
    QuarvelAttachment* attached = nullptr;
    const cli::Program program{
        .name = QStringLiteral("quarvel-cli"),
        .settingsName = QStringLiteral("Quarvel"),
        .section = quarvel::kSection,
        .ports = 6,  // the port numbers the link opens
        .attach = [&attached](cli::LinkSetup& setup,
                              QString& error) -> std::unique_ptr<cli::Attachment> {
            // A port given on the command line replaces COMPORT in the settings before the link
            // reads them.
            if (!setup.port.isEmpty() &&
                !cli::overridePort(setup.settings, quarvel::kSection, QStringLiteral("COMPORT"),
                                   setup.port, error))
                return nullptr;
            std::unique_ptr<cli::DemoBus> bus;
            // Two or more demo addresses start a bus and point COMPORT at its device; if either
            // step fails, attach returns null with error set.
            if (setup.demo && setup.demoAddresses.size() > 1) {
                bus = std::make_unique<cli::DemoBus>(QStringLiteral("anhui"), setup.demoAddresses);
                const QString device = bus->start(error);
                if (device.isEmpty() || !cli::overridePort(setup.settings, quarvel::kSection,
                                                           QStringLiteral("COMPORT"), device, error))
                    return nullptr;
            }
            auto attachment = std::make_unique<QuarvelAttachment>(setup, std::move(bus));
            // attached borrows the attachment that the returned pointer owns, for use by the
            // catalog lambda.
            attached = attachment.get();
            return attachment;
        },
        .catalog = [&attached]() -> std::unique_ptr<screen::ScreenCatalog> {
            auto catalog = std::make_unique<quarvel::QuarvelScreens>();
            // The catalog can be built before any attachment exists, so attached is checked before
            // use.
            if (attached) attached->link().followPersonas(*catalog);
            return catalog;
        },
        .soleCommand = nullptr,
        .scanPreamble = 4,
    };
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cli::runCli(program, app.arguments().mid(1), out, err);
}
