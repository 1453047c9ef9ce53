#pragma once
// Compare with File: the drive's settings as the tool holds them beside a configuration file's,
// one row per setting that differs (parameter, drive value, file value, unit), or every
// setting with "Show all". The rows sort by any column, and Copy puts them on the clipboard as
// text, in the order shown. The window reads nothing from the drive and changes nothing.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTableWidget>

#include "settings/settings_image.h"

namespace kestrune {

class CompareWindow final : public QDialog {
  Q_OBJECT
 public:
  // `drive`: the settings in memory; `file`: the file's, read over them; `fileName` as shown.
  CompareWindow(const SettingsImage& drive, const SettingsImage& file, const QString& fileName,
                QChar separator, QWidget* parent = nullptr);

  QTableWidget* table() const { return table_; }
  QCheckBox* showAllBox() const { return showAll_; }
  QLabel* summaryLabel() const { return summary_; }
  // The rows as shown, a header line first, the fields separated by tabs.
  QString tableText() const;

 public slots:
  void copyTable();

 private:
  void fill();

  SettingsImage drive_, file_;
  QString fileName_;
  QChar separator_;
  QLabel* summary_;
  QTableWidget* table_;
  QCheckBox* showAll_;
};

// "3 of 44 settings differ between the drive's settings in memory and line.ovd."
QString compareSummaryText(int differing, const QString& fileName);

}  // namespace kestrune
