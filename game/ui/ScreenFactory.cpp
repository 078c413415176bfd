/*
 * Stores the app's scene makers and calls the one asked for, giving null while it is unset.
 */
#include "game/ui/ScreenFactory.h"

namespace tc::screens {

namespace {

// A function-local static is built on first use, whatever the initialization order.
Makers& makers() {
    static Makers given;
    return given;
}

eng::Scene* make(eng::Scene* (*maker)()) {
    return maker ? maker() : nullptr;
}

}  // namespace

void setMakers(const Makers& given) {
    makers() = given;
}

eng::Scene* mainMenu() {
    return make(makers().mainMenu);
}

eng::Scene* stageList() {
    return make(makers().stageList);
}

eng::Scene* puzzle() {
    return make(makers().puzzle);
}

eng::Scene* intro() {
    return make(makers().intro);
}

}  // namespace tc::screens
