#include "ui/tform1.h"

#include <cstdio>

#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>

#include "display/views.h"
#include "files/log.h"
#include "form/control_places.h"
#include "form/shown.h"
#include "form/view_geometry.h"
#include "measure/polling_tick.h"
#include "settings/correction.h"
#include "settings/levels.h"
#include "ui/canvas_view.h"
#include "ui/correction_rows_view.h"
#include "ui/form_font.h"
#include "ui/key_chord_filter.h"
#include "ui/text_1252.h"
#include "ui/track_bar.h"
#include "ui/value_label.h"
#include "ui/window_decorations.h"
#include "window/window_form.h"

namespace konsivo {

namespace {

void place(QWidget* w, const Place& p) { w->setGeometry(p.left, p.top, p.width, p.height); }

void showVisible(QWidget* w, bool visible, std::optional<bool>& shown)
{
    if (takeChange(shown, visible))
        w->setVisible(visible);
}

void showEnabled(QWidget* w, bool enabled, std::optional<bool>& shown)
{
    if (takeChange(shown, enabled))
        w->setEnabled(enabled);
}

QLabel* staticLabel(QWidget* parent, const char* text, const Place& p)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setFocusPolicy(Qt::NoFocus);
    place(label, p);
    return label;
}

QPushButton* button(QWidget* parent, const std::string& caption, const Place& p)
{
    auto* b = new QPushButton(fromWindows1252(caption), parent);
    place(b, p);
    return b;
}

}  // namespace

TForm1::TForm1(FormState& form, const std::function<void(FormState&)>& formCreate,
               std::function<void(FormState&)> formDestroy)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowMinimizeButtonHint),
      form_(form),
      formDestroy_(std::move(formDestroy)),
      guard_(this, [this] { showModel(); })
{
    setObjectName(QStringLiteral("Form1"));
    setFont(formFont());
    setAutoFillBackground(true);
    createControls();
    setTabOrders();

    keys_ = new KeyChordFilter(this, form_);
    qApp->installEventFilter(keys_);

    timer1_ = new QTimer(this);
    timer1_->setTimerType(Qt::PreciseTimer);
    timer1_->setInterval(Timer1IntervalMs);
    connect(timer1_, &QTimer::timeout, this, [this] { guard_([this] { Timer1Timer(form_); }); });
    timer2_ = new QTimer(this);
    timer2_->setTimerType(Qt::PreciseTimer);
    timer2_->setInterval(form_.Timer2Interval);
    connect(timer2_, &QTimer::timeout, this, [this] {
        guard_([this] {
            keys_->forgetReleasedKeys();
            Timer2Timer(form_);
        });
    });

    form_.LineHeight = formLineHeight();
    if (formCreate)
        guard_([&] { formCreate(form_); });
    // The correction rows are made by the creation handler; their widgets follow it, after the
    // track bars in the tab order.
    rows_ = new CorrectionRowsView(this, form_, guard_);
    panel_.assign(trackBars_.begin(), trackBars_.end());
    panel_.insert(panel_.end(), staticTexts_.begin(), staticTexts_.end());
    for (int row = 1; row <= CorrectionRowCount; ++row)
        panel_.insert(
            panel_.end(),
            {rows_->nameLabel(row), rows_->valueLabel(row), rows_->upDown(row), rows_->gauge(row)});
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->focusPolicy() != Qt::NoFocus)
            focusPolicies_.emplace_back(control, control->focusPolicy());
    showModel();

    // The timers run from creation on; they fire only once the message loop runs.
    if (form_.Timer1Enabled)
        timer1_->start();
    if (form_.Timer2Enabled)
        timer2_->start();
}

TForm1::~TForm1() { qApp->removeEventFilter(keys_); }

void TForm1::createControls()
{
    // Among images and labels a later one lies above an earlier one; buttons, track bars and
    // static texts lie above them all, so they are made after them.
    image1_ = new CanvasView(this, form_.Image1);
    place(image1_, Image1Place);
    image2_ = new CanvasView(this, form_.Image2);
    place(image2_, Image2Place);

    labelKonz_ = new ValueLabel(fromWindows1252(form_.LabelKonz.text.get()), this);
    place(labelKonz_, LabelKonzPlace);
    labelKonz_->setAutoFillBackground(true);  // opaque white, over the dial
    labelKonz_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    for (std::size_t i = 0; i < HiddenLabelTops.size(); ++i) {
        const std::string caption = "Label" + std::to_string(i + 1);
        staticLabel(
            this, caption.c_str(),
            Place{HiddenLabelsLeft, HiddenLabelTops[i], HiddenLabelWidth, HiddenLabelHeight});
    }

    measure_ = button(this, form_.Measure.caption, MeasurePlace);
    graph_ = button(this, form_.Graph.caption, GraphPlace);
    level_ = button(this, form_.Level.caption, LevelPlace);
    shownLevelCaption_ = form_.Level.caption;
    shownLevelCaptionWrites_ = form_.Level.caption.writes();
    connect(measure_, &QPushButton::clicked, this,
            [this] { guard_([this] { MeasureClick(form_); }); });
    connect(graph_, &QPushButton::clicked, this, [this] { guard_([this] { GraphClick(form_); }); });
    connect(level_, &QPushButton::clicked, this, [this] { guard_([this] { LevelClick(form_); }); });

    // The track bars and the static texts in the tab order, the buttons made above.
    for (const TabStop& stop : TabOrder) {
        const std::size_t i = stop.index;
        if (stop.control == TabControl::StaticText) {
            staticTexts_[i] =
                staticLabel(this, ("S" + std::to_string(i + 1)).c_str(), StaticTextPlaces[i]);
            continue;
        }
        if (stop.control != TabControl::TrackBar)
            continue;
        const int tag = int(i) + 1;
        auto* bar = new TrackBar(this, form_.trackBar(tag), [this, tag](int position) {
            // The bar has moved by itself: it is shown the form's position again whatever the
            // handler leaves there.
            shownBarPositions_[std::size_t(tag - 1)].reset();
            guard_([this, tag, position] {
                form_.trackBar(tag).position = position;
                TrackBar1Change(form_, tag);
            });
        });
        place(bar, TrackBarPlaces[i]);
        trackBars_[i] = bar;
        // However its value changed, the bar is given the form's position at the next showing.
        connect(bar, &QAbstractSlider::valueChanged, this,
                [this, i] { shownBarPositions_[i].reset(); });
    }
}

void TForm1::setTabOrders()
{
    const auto control = [this](const TabStop& stop) -> QWidget* {
        switch (stop.control) {
        case TabControl::Measure: return measure_;
        case TabControl::Graph: return graph_;
        case TabControl::Level: return level_;
        case TabControl::TrackBar: return trackBars_[stop.index];
        case TabControl::StaticText: return staticTexts_[stop.index];
        }
        return nullptr;
    };
    for (std::size_t i = 1; i < TabOrder.size(); ++i)
        QWidget::setTabOrder(control(TabOrder[i - 1]), control(TabOrder[i]));
}

void TForm1::showModel()
{
    // Texts are looked at only when written since they were shown (their write counts), and then
    // set only when they differ: a still tick compares and converts no text.
    if (takeTextChange(form_.Caption, shownCaptionWrites_, shownCaption_)) {
        setWindowTitle(fromWindows1252(shownCaption_));
    }

    // A tick with nothing changed touches no widget: each one asked costs the cache misses of
    // its data, 20 times a second.
    showVisible(image1_, form_.Image1Visible, shownImage1Visible_);
    showVisible(image2_, form_.Image2Visible, shownImage2Visible_);
    image1_->refresh();
    image2_->refresh();

    // The label is hidden on the graph view: it is given its text as it shows again, not on
    // every tick under the graph.
    if (form_.LabelKonz.visible &&
        takeTextChange(form_.LabelKonz.text, shownLabelKonzWrites_, shownLabelKonz_)) {
        const QString text = fromWindows1252(shownLabelKonz_);
        labelKonz_->setText(text);
        // The label's width follows its text; the few texts a value takes are measured once.
        if (labelKonzWidths_.size() >= MaxLabelKonzWidths)
            labelKonzWidths_.clear();
        auto [width, fresh] = labelKonzWidths_.try_emplace(shownLabelKonz_, 0);
        if (fresh)
            width->second = labelKonz_->fontMetrics().horizontalAdvance(text);
        labelKonz_->resize(width->second, LabelKonzPlace.height);
    }
    if (takeChange(shownLabelKonzColor_, form_.LabelKonz.color)) {
        QPalette palette = labelKonz_->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, QColor::fromRgb(form_.LabelKonz.color));
        labelKonz_->setPalette(palette);
    }
    showVisible(labelKonz_, form_.LabelKonz.visible, shownLabelKonzVisible_);

    showEnabled(measure_, form_.Measure.enabled, shownMeasureEnabled_);
    showEnabled(graph_, form_.Graph.enabled, shownGraphEnabled_);
    showEnabled(level_, form_.Level.enabled, shownLevelEnabled_);
    if (takeTextChange(form_.Level.caption, shownLevelCaptionWrites_, shownLevelCaption_)) {
        level_->setText(fromWindows1252(shownLevelCaption_));
    }
    for (std::size_t i = 0; i < trackBars_.size(); ++i)
        if (takeChange(shownBarPositions_[i], form_.TrackBar[i].position))
            trackBars_[i]->setPosition(form_.TrackBar[i].position);
    // The correction rows lie on the settings panel: while it is hidden they look at nothing, and
    // they are brought up to date as it opens.
    if (rows_ && shownPanel_ == 1)
        rows_->refresh();

    if (!form_.Timer1Enabled)
        timer1_->stop();
    if (!form_.Timer2Enabled)
        timer2_->stop();
    if (timer2_->interval() != form_.Timer2Interval)
        timer2_->setInterval(form_.Timer2Interval);

    showPanel();
    showWindowPlace();

    if (form_.Visible && !isVisible()) {
        // The frame is asked for before the window manager frames the window at its mapping.
        winId();
        askForFormDecorations(this);
        show();
        // A frame is known only once the window is shown: the client width follows it.
        showWindowPlace();
    } else if (!form_.Visible && isVisible()) {
        hide();
    }
}

void TForm1::showWindowPlace()
{
    // Left, Top and Width are the outer frame's. Qt places a window by its frame already; the
    // width the frame adds is known once a window manager has framed the window (zero without
    // one).
    const int frameExtra = frameGeometry().width() - geometry().width();
    if (form_.Width != shownWidth_ || width() != form_.Width - frameExtra) {
        shownWidth_ = form_.Width;
        setFixedSize(form_.Width - frameExtra, ClientHeight);
    }
    if (form_.Left != shownLeft_ || form_.Top != shownTop_ || !testAttribute(Qt::WA_Moved)) {
        shownLeft_ = form_.Left;
        shownTop_ = form_.Top;
        move(form_.Left, form_.Top);
    }
    if (width() != focusReachWidth_)
        showFocusReach();
}

void TForm1::showPanel()
{
    // The panel shows only in a window wider than the graph view. The track bars begin at 392,
    // 3 pixels inside the graph view's 395, where a Windows frame hid them; a thinner frame, or
    // none, would leave slivers of them in the view.
    const int shown = panelShown(form_.Width) ? 1 : 0;
    if (shown == shownPanel_ || panel_.empty())  // empty while the creation handler runs
        return;
    shownPanel_ = shown;
    if (shown != 0 && rows_)
        rows_->refresh();
    for (QWidget* control : panel_)
        control->setVisible(shown != 0);
}

void TForm1::showFocusReach()
{
    // A control beyond the client area's right edge is out of the operator's sight: the keyboard
    // must not reach it (a Space on the unseen Level button would open the panel). It takes the
    // focus again once the window is wide enough to show it.
    focusReachWidth_ = width();
    for (const auto& [control, policy] : focusPolicies_)
        control->setFocusPolicy(control->x() < focusReachWidth_ ? policy : Qt::NoFocus);

    QWidget* focused = focusWidget();
    if (!focused || focused->focusPolicy() != Qt::NoFocus)
        return;
    // The focus was on a control that now lies outside: it goes on to the next one that can take
    // it, as Tab would take it, or nowhere.
    for (QWidget* next = focused->nextInFocusChain(); next && next != focused;
         next = next->nextInFocusChain()) {
        if (next->window() == this && next != this && (next->focusPolicy() & Qt::TabFocus) &&
            next->isVisibleTo(this) && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    focused->clearFocus();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    // A move the window system made (the operator dragged the window) is the window's place now.
    if (event->spontaneous() && isVisible()) {
        form_.Left = shownLeft_ = x();
        form_.Top = shownTop_ = y();
        // A window manager that framed the window only now: keep the outer width.
        showWindowPlace();
    }
    QWidget::moveEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the message loop; the window is destroyed after it.
    event->accept();
    QCoreApplication::quit();
}

void TForm1::closeUnattended()
{
    closingUnattended_ = true;
    close();
}

void TForm1::destroyForm()
{
    form_.Visible = false;
    hide();
    const std::optional<std::string> error = runFormDestroy();
    if (!error)
        return;
    if (!closingUnattended_) {
        showHandlerError(this, *error);
        return;
    }
    // Nobody is there to click a box away: a service manager would wait for it up to its stop
    // timeout and then kill the program, the open run with it.
    WriteLog("# " + *error);
    std::fprintf(stderr, "konsivo: %s\n", error->c_str());
    std::fflush(stderr);
}

std::optional<std::string> TForm1::destroyFormWithoutDisplay()
{
    form_.Visible = false;
    return runFormDestroy();
}

std::optional<std::string> TForm1::runFormDestroy()
{
    const std::optional<std::string> error = runEndSteps(formDestroy_, form_);
    // The error box runs a loop of its own: no tick may come in under it.
    timer1_->stop();
    timer2_->stop();
    return error;
}

}  // namespace konsivo
