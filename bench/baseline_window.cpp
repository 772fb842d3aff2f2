// A bare Qt window with the game window's size and kinds of controls, built only to be measured.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int ClientWidth = 446;
constexpr int ClientHeight = 277;

// The game's timer runs every 30 ms for the whole run, so the floor idles the same way.
constexpr int IdleTickMs = 30;

// Shows a picture of the client area's size, as the game's surface view does.
class ImageView : public QWidget {
public:
    ImageView(const QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(0, 0, ClientWidth, ClientHeight);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (const QRect& rect : event->region())
            painter.drawImage(rect, image_, rect);
    }

private:
    const QImage& image_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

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
    QObject::connect(&idle, &QTimer::timeout, &window, [] {});
    idle.start(IdleTickMs);

    window.show();
    return QApplication::exec();
}
