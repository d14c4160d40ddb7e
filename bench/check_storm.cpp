// How often a storm of random taps passes the grown-up check: STORMS storms
// (default 3000) of 100,000 taps anywhere on the screen, two frames apart,
// the check asked again whenever a tap closed it. Prints how many passed.
//
//   build/bench/check_storm [STORMS]
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/grown_up_check.h"

int main(int argc, char** argv) {
    const int storms = argc > 1 ? std::atoi(argv[1]) : 3000;
    int passed = 0;
    for (int s = 0; s < storms; ++s) {
        plat::GrownUpCheck check(uint32_t(s + 1000));
        std::mt19937 taps(uint32_t(s * 31 + 7));
        std::uniform_real_distribution<double> x(0, plat::kScreenWidth), y(0, plat::kScreenHeight);
        bool through = false;
        for (int i = 0; i < 100000 && !through; ++i) {
            if (!check.shown()) check.ask([&] { through = true; });
            check.take_press(x(taps), y(taps));
            check.tick();
            check.tick();
        }
        passed += through ? 1 : 0;
    }
    std::printf("%d of %d storms of 100000 random taps passed the check (%.2f %%)\n", passed,
                storms, 100.0 * passed / storms);
}
