// Renders an SVG to a square PNG with Qt (used once to make icons/logo.png; not part of the
// build). Build: g++ -std=c++20 -fPIC render_svg.cpp $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_svg <in.svg> <side> <out.png>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
  if (!renderer.isValid()) return 1;
  const int side = std::atoi(argv[2]);
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, side, side));
  painter.end();
  return image.save(QString::fromLocal8Bit(argv[3]), "PNG", 9) ? 0 : 1;
}
