/*
 * Runs the commands that open tool windows in two steps, a decision and then an action.
 * runToolCommand looks up the window's table row, gets a verdict from decideToolCommand and hands
 * it to one of three runners chosen by that row. The runners show messages or call the hooks, and
 * skip a hook that is empty.
 */
#include "shell/tool_commands.h"

#include "link/drive_link.h"
#include "session/messages.h"

namespace kestrune {

namespace {

void openExclusive(const ShellContext& ctx, const ToolWindowHooks& hooks) {
  // Without its window the command must not leave ToolWindowOpen set: nothing would clear it.
  if (!hooks.open) return;
  // Must be set before the hook runs: open is modal and returns only once the window has closed.
  ctx.state.ToolWindowOpen = true;
  hooks.open();
}

void runProperties(const ShellContext& ctx, const ToolDecision& d, Origin origin,
                   const ToolWindowHooks& hooks) {
  if (d.verdict == ToolVerdict::PortClosed) {
    showCommFailure(ctx.dialogs);
    ctx.view.setPointer(Pointer::Default);
    ctx.view.hideWaiting();
    return;
  }
  if (d.verdict != ToolVerdict::Open) return;
  const auto& show = origin == Origin::Toolbar ? hooks.openModeless : hooks.open;
  if (show) show();
}

void runExclusive(const ShellContext& ctx, const ToolDecision& d, const ToolWindowHooks& hooks) {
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
    case ToolVerdict::SequenceRunning:
      break;
  }
}

void runPlain(const ShellContext& ctx, const ToolDecision& d, const ToolWindowHooks& hooks) {
  if (d.verdict == ToolVerdict::PortClosed)
    showCommFailure(ctx.dialogs);
  else if (d.verdict == ToolVerdict::Open && hooks.open)
    hooks.open();
}

}  // namespace

const ToolWindowRow& toolWindowRow(ToolWindow window) {
  for (const ToolWindowRow& row : kToolWindowTable)
    if (row.window == window) return row;
  // Every ToolWindow value has a row, so this fallback serves only a value outside the enum.
  return kToolWindowTable[0];
}

ToolDecision decideToolCommand(ToolWindow window, const AppState& state, bool portOpen,
                               bool checkPort) {
  const ToolWindowRow& row = toolWindowRow(window);
  // The settings sequences run behind a window that is not a tool window: a tool window opened
  // now would send its requests in the middle of theirs.
  if (state.link.state().SequenceDepth > 0) return {ToolVerdict::SequenceRunning, {}};
  if (checkPort && !portOpen) return {ToolVerdict::PortClosed, {}};
  // Windows without a mark, Properties and CurrentLoop, pass here even while an exclusive window
  // is open.
  if (!row.mark || !state.ToolWindowOpen) return {ToolVerdict::Open, {}};
  // With the Scope open, its own command gives ToggleAcquisition, while the Error Log command
  // finds its mark clear and gives CloseOthers with its row's text.
  if (state.OpenWindowMarks[*row.mark])
    return {row.commandToggles ? ToolVerdict::ToggleAcquisition : ToolVerdict::AlreadyOpen, {}};
  return {ToolVerdict::CloseOthers, row.refusal};
}

ToolDecision runToolCommand(const ShellContext& ctx, ToolWindow window, Origin origin,
                            const ToolWindowHooks& hooks) {
  const ToolWindowRow& row = toolWindowRow(window);
  const bool fromToolbar = origin == Origin::Toolbar;
  const bool hourglass = fromToolbar ? row.hourglassFromToolbar : row.hourglassFromMenu;
  const bool checkPort = !(fromToolbar && row.toolbarModeless);
  if (hourglass) ctx.view.setPointer(Pointer::Hourglass);
  if (hooks.beforeOpen) hooks.beforeOpen();
  const ToolDecision d =
      decideToolCommand(window, ctx.state, ctx.state.link.port().isOpen(), checkPort);
  // Properties has no mark, so without this first test it would reach runPlain, which knows
  // nothing of openModeless.
  if (row.toolbarModeless)
    runProperties(ctx, d, origin, hooks);
  else if (row.mark)
    runExclusive(ctx, d, hooks);
  else
    runPlain(ctx, d, hooks);
  // For a modal window this runs only after it has closed, so the hourglass lasts as long as the
  // window. A modeless one gets the normal pointer back at once.
  if (hourglass) ctx.view.setPointer(Pointer::Default);
  return d;
}

}  // namespace kestrune
