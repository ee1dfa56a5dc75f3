// Form1 polling a plant of its own through its real timer: once the shown value has reached the
// plant's and nothing moves, a tick draws nothing on the canvases and repaints nothing, on the
// dial view and on the graph view; a value that moves again is drawn and repainted.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include "app/form_create.h"
#include "app/window_end.h"
#include "display/views.h"
#include "files/file_names.h"
#include "platform/clock.h"
#include "support/in_process_plant.h"
#include "support/qt_app.h"
#include "ui/tform1.h"

namespace konsivo {
namespace {

namespace fs = std::filesystem;
using test::guiApp;
using test::InProcessPlant;
using test::timerTicks;
using test::waitUntil;

// Counts the paint events the widgets of one window get.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window)
        : window_(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_)
            ++paints;
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

class StillTickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
            ("konsivo-still-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_ / "data");
        plant_ = std::make_unique<InProcessPlant>();
        FileNames& names = fileNames();
        names.DataDir = (dir_ / "data").string() + "/";
        names.WorkFileName = (dir_ / "data" / "konsivo.wrk").string();
        names.IniFileName = (dir_ / "konsivo.ini").string();
        names.StatusFileName = (dir_ / "konsivo.sta").string();
        names.SettingsFileName = (dir_ / "settings.ini").string();
        setSleepForTesting([](int) {});
        plant_->setByte(Var::GI_Mixer1_on, 1);
        plant_->setByte(Var::W_Consistency_Degree, 0);
        plant_->setDouble(Var::G_Mixer1_Consistency_Display, StillValue);
    }

    void TearDown() override
    {
        form1_.reset();
        plant_.reset();
        setSleepForTesting({});
        fileNames() = FileNames{};
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Form1 as the window phase makes it, its timers running, shown once the mixer reads on.
    TForm1& open()
    {
        form1_ = std::make_unique<TForm1>(plant_->form, FormCreate, FormDestroy);
        EXPECT_TRUE(waitUntil([&] {
            return form1_->isVisible() && form1_->windowHandle() &&
                form1_->windowHandle()->isExposed();
        }));
        return *form1_;
    }

    // Runs the loop until Timer1 has ticked n more times; false if it has not.
    bool ticks(TForm1& f, int n) { return timerTicks(*f.Timer1(), n); }

    // The shown value has reached the plant's and what those ticks painted has been painted.
    bool settled(TForm1& f)
    {
        return waitUntil([&] { return f.state().DisplayValue == StillValue; }) && ticks(f, 3);
    }

    static constexpr int StillValue = 4;

    fs::path dir_;
    std::unique_ptr<InProcessPlant> plant_;
    std::unique_ptr<TForm1> form1_;
};

TEST_F(StillTickTest, ATickWithNothingChangedDrawsAndRepaintsNothing)
{
    TForm1& f = open();
    FormState& state = f.state();
    // The curve goes on without a run until the right edge, a point every fifth tick; past the
    // edge it stops, as it has a minute and a half after the start on a still plant.
    state.PlotX() = state.Image1.width() + 1;
    struct View {
        const char* name;
        void (*show)(FormState&);
    };
    for (const View view : {View{"dial", MeasureClick}, View{"graph", GraphClick}}) {
        SCOPED_TRACE(view.name);
        f.guard()([&] { view.show(state); });
        ASSERT_TRUE(settled(f));
        PaintCounter counter(&f);
        const std::uint64_t dial = state.Image2.drawings();
        const std::uint64_t graph = state.Image1.drawings();
        ASSERT_TRUE(ticks(f, 8));  // Timer2 ticks in between
        EXPECT_EQ(counter.paints, 0);
        EXPECT_EQ(state.Image2.drawings(), dial) << "the needle was drawn again where it stood";
        EXPECT_EQ(state.Image1.drawings(), graph);
    }
}

TEST_F(StillTickTest, AValueThatMovesAgainIsRepainted)
{
    TForm1& f = open();
    f.guard()([&] { MeasureClick(f.state()); });
    ASSERT_TRUE(settled(f));
    PaintCounter counter(&f);
    plant_->setDouble(Var::G_Mixer1_Consistency_Display, StillValue + 3);
    ASSERT_TRUE(waitUntil([&] { return counter.paints > 0; }))
        << "the needle and the label moved and nothing was repainted";
    EXPECT_TRUE(
        waitUntil([&] { return f.LabelKonz()->text() == QString::number(StillValue + 3); }));
}

}  // namespace
}  // namespace konsivo
