/*
 * Builds the About dialog entirely in its constructor: first the labels, links and OK button, then
 * the nested layouts, and last the size and position. LinkLabel turns a left-button release into
 * its clicked signal, which the dialog connects to openWebAddress.
 */
#include "shell/about_box.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "session/messages.h"
#include "session/shell_view.h"
#include "shell/toolbar_icons.h"
#include "ui/widgets.h"

namespace kestrune {

QString aboutNotice(int year) {
  return QStringLiteral("Copyright \u00A9 Orvane. All rights reserved, %1").arg(year);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Qt keeps sending mouse events to the widget that was pressed, so the release arrives here even
  // when the pointer has left the label. The rect test lets the user drag off the link to cancel
  // the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QLabel::mouseReleaseEvent(event);
}

namespace {

LinkLabel* link(QWidget* parent, const char* name, const QString& address) {
  auto* l = new LinkLabel(address, parent);
  l->setObjectName(name);
  setTextColour(l, Qt::blue);
  QFont f = l->font();
  f.setUnderline(true);
  l->setFont(f);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// Hands the same label back, so it can be named within the expression that creates it or adds it
// to a layout.
QLabel* named(QLabel* label, const char* name) {
  label->setObjectName(name);
  return label;
}

}  // namespace

AboutBox::AboutBox(const AppSettings& settings, Dialogs& dialogs, int year, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("Dialog");
  setWindowTitle(kProgramTitle);
  // Closing the box deletes it, so it must be created with new and its pointer not used after the
  // close.
  setAttribute(Qt::WA_DeleteOnClose);

  auto* image = named(new QLabel(this), "Image1");
  image->setPixmap(programIcon().pixmap(twips(480), twips(480)));
  auto* title = named(new QLabel("Orvane Kestrune forKD440", this), "Label1");
  QFont f = title->font();
  f.setPointSize(12);
  f.setBold(true);
  title->setFont(f);
  auto* firmware = named(new QLabel("Formware Version:    1.1", this), "lblFirmWareVersion");
  auto* notice = named(new QLabel(aboutNotice(year), this), "Label2");

  auto* web = link(this, "lblOrvaneWebLink", settings.aboutLink(0));
  auto* usa = link(this, "lblOrvaneUSAWebLink", settings.aboutLink(1));
  // Both handlers hold the settings and dialogs by reference, so these must outlive the box. The
  // address is looked up again at the click.
  connect(web, &LinkLabel::clicked, this,
          [&dialogs, &settings] { openWebAddress(dialogs, settings.aboutLink(0)); });
  connect(usa, &LinkLabel::clicked, this,
          [&dialogs, &settings] { openWebAddress(dialogs, settings.aboutLink(1)); });
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("Command1(1)");
  ok->setDefault(true);
  // OK takes the same path as the title bar's close button, so the box is deleted either way.
  connect(ok, &QPushButton::clicked, this, &QDialog::close);

  auto* heading = new QHBoxLayout;
  heading->addWidget(image, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(title);
  texts->addWidget(firmware);
  texts->addWidget(notice);
  heading->addLayout(texts, 1);
  auto* links = new QHBoxLayout;
  links->addWidget(web);
  links->addWidget(named(new QLabel("/", this), "Label3(0)"));
  links->addWidget(usa);
  links->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(heading);
  layout->addLayout(links);
  layout->addStretch();
  layout->addLayout(buttons);

  // The size hint comes from the layout, so this has to follow the filling of it. expandedTo takes
  // the larger width and the larger height, which leaves room for a long link or a wide font.
  setFixedSize(QSize(twips(5370), twips(2805)).expandedTo(sizeHint()));
  move(twips(4000), twips(1480));
}

}  // namespace kestrune
