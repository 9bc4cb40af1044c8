// The built-in lists behind the start-up dialog's choices and the ICS window's context menu.
#pragma once

namespace pavlor {

// One entry to a line: a label, a command text and two 0/1 flags, parted by commas, where a line
// of '-' alone has none of these fields. The pieces are joined into one string, so a missing \n
// would fuse two entries.
inline constexpr const char* DefaultIcsMenu =
    "-\n&Who,who,0,1\nPlaye&rs,players,0,1\n&Games,games,0,1\n&Sought,sought,0,1\n"
    "|&Tell (name),tell,1,0\nM&essage (name),message,1,0\n-\n&Finger (name),finger,1,1\n"
    "&Vars (name),vars,1,1\n&Observe (name),observe,1,1\n&Match (name),match,1,1\n"
    "Pl&ay (name),play,1,1\n";

// Public servers; timeseal and timestamp are the usual lag-compensating helpers.
inline constexpr const char* DefaultIcsNames =
    "freechess.org /icsport=5000 /icshelper=timeseal\n"
    "freechess.org /icsport=5000 /icshelper=timestamp\n"
    "freechess.org /icsport=5000\n"
    "chessclub.com /icsport=5000 /icshelper=timestamp\n"
    "chessclub.com /icsport=5000\n"
    "chess.net /icsport=5000 /icshelper=timeseal\n"
    "chess.net /icsport=5000\n"
    "chess.unix-ag.uni-kl.de /icsport=5000 /icshelper=timeseal\n"
    "chess.unix-ag.uni-kl.de /icsport=5000\n"
    "chess.mds.mdh.se /icsport=5000 /icshelper=timeseal\n"
    "chess.mds.mdh.se /icsport=5000\n"
    "ics.onenet.net /icsport=5000 /icshelper=timeseal\n"
    "ics.onenet.net /icsport=5000\n"
    "chess.lm.com /icsport=5000 /icshelper=timeseal\n"
    "chess.lm.com /icsport=5000\n"
    "chess.lm.com /icsport=7890 /icshelper=timestamp\n"
    "chess.net /icsport=5555 /icshelper=timestamp\n";

// One engine command to a line. The inner quotes belong to the text and hold the second command
// together with its arguments, which are separated by blanks.
inline constexpr const char* DefaultEngineNames =
    "phalanx\n"
    "\"polyglot -noini -ec stockfish vexil\"\n";

}  // namespace pavlor
