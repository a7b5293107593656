#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace bench {

// What one scenario measured: wall time per request against the time the
// link's timing rules prescribe, and the process's CPU seconds per wall second.
struct ScenarioResult {
    QString name;
    double measuredMsPerRequest = 0;
    double prescribedMsPerRequest = 0;
    double cpuShare = 0;
    bool valid = false;  // false when the run failed; the summary says so
    double ratio() const {
        return prescribedMsPerRequest > 0 ? measuredMsPerRequest / prescribedMsPerRequest : 0;
    }
};

// A scenario prints its own detail and returns its figures.
struct Scenario {
    QString name;
    std::function<ScenarioResult()> run;
};

// CPU seconds (user and system) of the whole process so far, every thread included.
double ProcessCpuSeconds();
// CPU seconds of the calling thread so far (the link's, where a pass runs on it).
double ThreadCpuSeconds();
// Seconds on the monotonic clock.
double WallSeconds();

// Each family of scenarios adds itself here.
void AddQuarvelScenarios(std::vector<Scenario>& scenarios);
void AddProllenScenarios(std::vector<Scenario>& scenarios);

}  // namespace bench
