// The analytics SDK's calls the native bridge makes, on the desktop a stand-in that records
// them.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace reef {

// The analytics SDK's calls the native bridge makes. The dependency check answers on another
// thread, as the real one does; `status` scripts its answer ("Available" unless set).
class AnalyticsSdk {
public:
    static void CheckDependencies(std::function<void(const std::string& status)> done);
    static void SetCollectionEnabled(bool on);
    static void SetUserProperty(const std::string& name, const std::string& value);
    static void SetSessionTimeoutMinutes(int minutes);
    static void DisposeDefaultApp();

    static inline std::string status = "Available";
    // Records: "collection on", "user property sign_up_method=Google", "session timeout 30",
    // "disposed", in call order.
    static const std::vector<std::string>& record();
    static void Reset();
};

}  // namespace reef
