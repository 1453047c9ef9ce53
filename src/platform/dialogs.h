#pragma once
// Everything the tool asks or tells the engineer in a dialog of its own.

#include <QColor>
#include <QString>
#include <optional>

namespace kestrune {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Message {
  QString text;
  MessageIcon icon = MessageIcon::None;
  QString title;
  MessageButtons buttons = MessageButtons::Ok;
  Answer defaultButton = Answer::Ok;
  // What the engineer can act on, shown under the text (which line of a file, which device);
  // empty for none.
  QString detail{};
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual Answer message(const Message& message) = 0;
  // File dialogs; the filter is a Qt filter such as "*.ovd". Cancel gives nullopt.
  virtual std::optional<QString> openFileName(const QString& filter) = 0;
  virtual std::optional<QString> saveFileName(const QString& filter) = 0;
  // The same, opening in `folder` (empty: wherever the dialog likes). A double that knows no
  // folders may keep these, which ignore it.
  virtual std::optional<QString> openFileNameIn(const QString& filter, const QString& /*folder*/) {
    return openFileName(filter);
  }
  virtual std::optional<QString> saveFileNameIn(const QString& filter, const QString& /*folder*/) {
    return saveFileName(filter);
  }
  virtual std::optional<QColor> chooseColour(const QColor& initial) = 0;
  // Asks the desktop to show a web address; false when no browser could be started.
  virtual bool openUrl(const QString& url) = 0;
};

}  // namespace kestrune
