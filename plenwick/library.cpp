#include "plenwick/plenwick.h"

namespace vux::plenwick {

bool addContents(resource::Builder& builder, std::string& error) {
    for (const StringEntry& s : strings()) {
        if (!builder.addString(s.id, s.text)) {
            error = "string " + std::to_string(s.id) + " is defined twice";
            return false;
        }
    }
    for (const MenuBarEntry& bar : menuBars()) {
        if (!builder.add(kResourceTypeMenuBar, bar.id, resource::encodeMenuBar(bar.softKeys))) {
            error = "menu bar " + std::to_string(bar.id) + " is defined twice";
            return false;
        }
    }
    return true;
}

}  // namespace vux::plenwick
