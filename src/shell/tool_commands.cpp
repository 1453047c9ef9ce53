#include "shell/tool_commands.h"

#include "link/drive_link.h"

namespace kestrune {

namespace {

bool exclusive(ToolWindow window) {
  return window == ToolWindow::PositionMode || window == ToolWindow::Scope ||
         window == ToolWindow::ErrorLog;
}

int markOf(ToolWindow window) {
  switch (window) {
    case ToolWindow::PositionMode:
      return kMarkPositionMode;
    case ToolWindow::Scope:
      return kMarkScope;
    case ToolWindow::ErrorLog:
      return kMarkErrorLog;
    default:
      return kMarkCurrentLoop;
  }
}

QString closeOthersTextOf(ToolWindow window) {
  switch (window) {
    case ToolWindow::PositionMode:
      return kCloseOtherWindows;
    case ToolWindow::Scope:
      return kCloseBeforeScope;
    default:
      return kCloseOpenedWindows;
  }
}

void showCommFailure(Dialogs& dialogs) {
  dialogs.message({kCommFailureText, MessageIcon::Error, kCommFailureTitle});
}

void openExclusive(const ToolCommandContext& ctx, const ToolWindowHooks& hooks) {
  // Without its window the command must not leave ToolWindowOpen set: nothing would clear it.
  if (!hooks.open) return;
  ctx.state.ToolWindowOpen = true;
  hooks.open();
}

void runProperties(const ToolCommandContext& ctx, const ToolDecision& d, Origin origin,
                   const ToolWindowHooks& hooks) {
  if (d.verdict == ToolVerdict::PortClosed) {
    showCommFailure(ctx.dialogs);
    ctx.view.setPointer(Pointer::Default);
    ctx.view.hideWaiting();
    return;
  }
  const auto& show = origin == Origin::Toolbar ? hooks.openModeless : hooks.open;
  ctx.view.setPointer(Pointer::Hourglass);
  if (show) show();
  ctx.view.setPointer(Pointer::Default);
}

void runExclusive(const ToolCommandContext& ctx, const ToolDecision& d,
                  const ToolWindowHooks& hooks) {
  switch (d.verdict) {
    case ToolVerdict::PortClosed:
      showCommFailure(ctx.dialogs);
      break;
    case ToolVerdict::Open:
      openExclusive(ctx, hooks);
      break;
    case ToolVerdict::ToggleAcquisition:
      if (hooks.toggleAcquisition) hooks.toggleAcquisition();
      break;
    case ToolVerdict::CloseOthers:
      ctx.dialogs.message({d.closeOthersText, MessageIcon::None, kProgramTitle});
      break;
    case ToolVerdict::AlreadyOpen:
      break;
  }
}

}  // namespace

ToolDecision decideToolCommand(ToolWindow window, const AppState& state, bool portOpen,
                               bool checkPort) {
  if (checkPort && !portOpen) return {ToolVerdict::PortClosed, {}};
  if (!exclusive(window) || !state.ToolWindowOpen) return {ToolVerdict::Open, {}};
  if (state.openWindowMarks[markOf(window)]) {
    return {window == ToolWindow::Scope ? ToolVerdict::ToggleAcquisition : ToolVerdict::AlreadyOpen,
            {}};
  }
  return {ToolVerdict::CloseOthers, closeOthersTextOf(window)};
}

ToolDecision runToolCommand(const ToolCommandContext& ctx, ToolWindow window, Origin origin,
                            const ToolWindowHooks& hooks) {
  const bool portOpen = ctx.state.link.port().isOpen();
  if (window == ToolWindow::Properties) {
    const bool checkPort = origin == Origin::Menu;
    ToolDecision d = decideToolCommand(window, ctx.state, portOpen, checkPort);
    runProperties(ctx, d, origin, hooks);
    return d;
  }
  const bool hourglass = window == ToolWindow::PositionMode && origin == Origin::Toolbar;
  if (hourglass) ctx.view.setPointer(Pointer::Hourglass);
  if (window == ToolWindow::PositionMode && hooks.beforeOpen) hooks.beforeOpen();
  ToolDecision d = decideToolCommand(window, ctx.state, portOpen);
  if (window == ToolWindow::CurrentLoop) {
    if (d.verdict == ToolVerdict::PortClosed)
      showCommFailure(ctx.dialogs);
    else if (hooks.open)
      hooks.open();
  } else {
    runExclusive(ctx, d, hooks);
  }
  if (hourglass) ctx.view.setPointer(Pointer::Default);
  return d;
}

}  // namespace kestrune
