// One QApplication for a whole test binary, on the offscreen platform, made before the first
// test and destroyed after the last one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <memory>

namespace zimbrel {
namespace {

class AplikacjaQt : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        aplikacja_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aplikacja_.reset();
    }

  private:
    int argc_ = 1;
    char nazwa_[16] = "testy";
    char* argv_[2] = {nazwa_, nullptr};
    std::unique_ptr<QApplication> aplikacja_;
};

[[maybe_unused]] ::testing::Environment* const srodowisko =
    ::testing::AddGlobalTestEnvironment(new AplikacjaQt);

}  // namespace
}  // namespace zimbrel
