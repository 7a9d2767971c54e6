# Sourced by match.sh and soak.sh: the xboard options both use for a game in
# xboard's own match mode. xboard adjudicates (flag fall, mates, material and
# rule draws) and tests every claim, so the PGN and the debug files show each
# engine fault; pop-ups and saved settings would stall a headless run.
xboard_match_options=(
  -matchMode true -pgnExtendedInfo true
  -autoCallFlag true -testClaims true -checkMates true -materialDraws true
  -trivialDraws false -ruleMoves 50 -repeatsToDraw 3
  -matchPause 500
  -popupExitMessage false -popupMoveErrors false -saveSettingsOnExit false
  -soundProgram "" -autoInstall ""
  -debugMode true -engineDebugOutput 1
)
