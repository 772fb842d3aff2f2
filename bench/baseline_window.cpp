// A bare Qt window with the game window's size and kinds of controls, built only to be measured.
//
//   zepa_baseline             idles with a 30 ms timer, as the game does at its title
//   zepa_baseline --repaint   also repaints the boxes a charging gauge changes, as plainly as Qt
//                             allows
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

// The game's timer runs every 30 ms for the whole run, so the floor idles the same way.
constexpr int IdleTickMs = 30;

// While a jump charges, each 30 ms tick fills one gauge segment and every 150 ms the jumper
// blinks: the boxes the game repaints then.
constexpr QRect GaugeSegment(189, 231, 11, 32);
constexpr QRect Jumper(27, 186, 4, 3);
constexpr int BlinkMs = 150;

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

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool repaint = QApplication::arguments().contains(QStringLiteral("--repaint"));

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

    QTimer idle;
    idle.setTimerType(Qt::PreciseTimer);
    QObject::connect(&idle, &QTimer::timeout, &window, [&] {
        if (repaint)
            view.toggle(GaugeSegment);
    });
    idle.start(IdleTickMs);
    QTimer blink;
    blink.setTimerType(Qt::PreciseTimer);
    QObject::connect(&blink, &QTimer::timeout, &window, [&] { view.toggle(Jumper); });
    if (repaint)
        blink.start(BlinkMs);

    window.show();
    return QApplication::exec();
}
