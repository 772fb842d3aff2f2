// A bare Qt window with the game window's size and kinds of controls, built only to be measured.
//
//   zepa_baseline            no timer at all: what Qt and the display server cost a window that
//                            waits, as the game does at its title and after a round
//   zepa_baseline --rest     repaints the box of a blinking jumper every 150 ms
//   zepa_baseline --charge   also repaints a gauge segment's box every 30 ms
//   zepa_baseline --fly      repaints the box of a flying jumper every 80 ms
//
// Each mode does the visible work of the game in one of its states, as plainly as Qt allows.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int ClientWidth = 446;
constexpr int ClientHeight = 277;

// The boxes the game repaints: a gauge segment every 30 ms while a jump charges, the jumper every
// 150 ms while it stands and blinks, and every 80 ms while it flies.
constexpr QRect GaugeSegment(189, 231, 11, 32);
constexpr QRect Jumper(27, 186, 4, 3);
constexpr int GaugeMs = 30;
constexpr int BlinkMs = 150;
constexpr int FlightStepMs = 80;

// Shows a picture of the client area's size, as the game's surface view does.
class ImageView : public QWidget {
public:
    ImageView(QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, ClientWidth, ClientHeight);
    }

    // Fills a box with the other of two colours and asks for a repaint of just that box.
    void toggle(const QRect& box) {
        const QRgb yellow = qRgb(255, 255, 0);
        const QRgb next = image_.pixel(box.topLeft()) == yellow ? qRgb(192, 192, 192) : yellow;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::fill(line + box.left(), line + box.right() + 1, next);
        }
        update(box);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (const QRect& rect : event->region())
            painter.drawImage(rect, image_, rect);
    }

private:
    QImage& image_;
};

// Starts a timer that repaints a box at the given period.
void repaintEvery(QTimer& timer, int period, ImageView& view, const QRect& box) {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &view, [&view, box] { view.toggle(box); });
    timer.start(period);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool charge = arguments.contains(QStringLiteral("--charge"));
    const bool rest = charge || arguments.contains(QStringLiteral("--rest"));
    const bool fly = arguments.contains(QStringLiteral("--fly"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("ZEPA baseline"));
    window.setFixedSize(ClientWidth, ClientHeight);

    QImage picture(ClientWidth, ClientHeight, QImage::Format_RGB32);
    picture.fill(QApplication::palette().color(QPalette::Button));
    ImageView view(picture, &window);

    QPushButton first(QStringLiteral("START"), &window);
    first.setGeometry(24, 232, 137, 33);
    QPushButton second(QStringLiteral("EXIT"), &window);
    second.setGeometry(288, 232, 137, 33);
    QComboBox list(&window);
    list.setEditable(true);
    list.addItems({QStringLiteral("MANIA"), QStringLiteral("DIFFICULT"), QStringLiteral("NORMAL"),
                   QStringLiteral("EASY")});
    list.setCurrentIndex(2);
    list.setGeometry(184, 168, 153, 20);
    first.setFocus();

    QTimer gauge;
    QTimer blink;
    QTimer flight;
    if (charge)
        repaintEvery(gauge, GaugeMs, view, GaugeSegment);
    if (rest)
        repaintEvery(blink, BlinkMs, view, Jumper);
    if (fly)
        repaintEvery(flight, FlightStepMs, view, Jumper);

    window.show();
    return QApplication::exec();
}
