#pragma once
// The colours of the Position Mode window's curves. The engineer can change them with the
// colour buttons; they return to these when the window closes.

#include <QColor>

namespace kestrune {

struct CurveColours {
  QColor posErr{0xFC, 0x80, 0xFF};
  QColor posBak{0x82, 0x00, 0xFF};
  QColor posRef{0x84, 0x80, 0xFF};
  QColor velocity{0x80, 0xFF, 0x80};
  QColor current{0xFF, 0x00, 0x00};
};

}  // namespace kestrune
