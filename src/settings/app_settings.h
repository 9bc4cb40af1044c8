// Every setting of the program in one record. Field names are the option names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pavlor {

using Colour = uint32_t;  // 0xRRGGBB

inline constexpr int BoardSizeCount = 18;
inline constexpr int FontKindCount = 6;
inline constexpr int ColourClassCount = 11;
// The marker for "no saved window position".
inline constexpr int UnsetPosition = INT32_MIN;

enum FontKind { FontClock = 0, FontMessage, FontCoord, FontIcs, FontComment, FontTags };

struct FontSpec {
    std::string faceName;  // at most 31 characters
    float pointSize = 0;
    bool bold = false, italic = false, underline = false, strikeout = false;
};

// Effects mask bits of a text class.
inline constexpr int EffectBold = 1, EffectItalic = 2, EffectUnderline = 4, EffectStrikeout = 8;

enum ColourClass {
    ClassShout = 0,
    ClassSShout,
    ClassChannel1,
    ClassChannel,
    ClassKibitz,
    ClassTell,
    ClassChallenge,
    ClassRequest,
    ClassSeek,
    ClassNormal,
    ClassNone
};

struct TextClass {
    Colour colour = 0;
    int effects = 0;
    std::string sound;
};

enum SerialParity { ParityNone = 0, ParityOdd, ParityEven, ParityMark, ParitySpace };
enum SerialStopBits { StopBits1 = 0, StopBits1_5, StopBits2 };

struct SerialSettings {
    int baudRate = 9600;
    int dataBits = 7;
    int parity = ParitySpace;
    int stopBits = StopBits1;
    bool outXonXoff = false, outCts = false, outDsr = false;
};

struct AppSettings {
    std::string loadGameFile{};  // file name, default empty
    Colour whitePieceColor{};  // colour, default "#FFFFCC"
    Colour blackPieceColor{};  // colour, default "#202020"
    Colour lightSquareColor{};  // colour, default "#C8C365"
    Colour darkSquareColor{};  // colour, default "#77A26D"
    Colour highlightSquareColor{};  // colour, default "#FFFF00"
    Colour premoveHighlightColor{};  // colour, default "#FF0000"
    int movesPerSession{};  // integer, default 40
    std::string initString{};  // text, default "new\nrandom\n"
    std::string secondInitString{};  // text, default "new\nrandom\n"
    std::string firstComputerString{};  // text, default "computer\n"
    std::string secondComputerString{};  // text, default "computer\n"
    std::string firstChessProgram{};  // file name, default empty
    std::string secondChessProgram{};  // file name, default empty
    bool firstPlaysBlack{};  // boolean, default false
    bool noChessProgram{};  // boolean, default false
    std::string firstHost{};  // text, default "localhost"
    std::string secondHost{};  // text, default "localhost"
    std::string firstDirectory{};  // file name, default empty
    std::string secondDirectory{};  // file name, default empty
    std::string remoteShell{};  // file name, default empty
    std::string remoteUser{};  // text, default empty
    float timeDelay{};  // real, default 1.0
    std::string timeControl{};  // text, default "5"
    int timeIncrement{};  // integer, default -1
    bool internetChessServerMode{};  // boolean, default false
    std::string internetChessServerHost{};  // text, default empty
    std::string internetChessServerPort{};  // text, default "5000"
    std::string internetChessServerCommPort{};  // text, default empty
    std::string internetChessServerLogonScript{};  // file name, default "ics.ini"
    bool useTelnet{};  // boolean, default false
    std::string telnetProgram{};  // file name, default "telnet"
    std::string icshelper{};  // file name, default empty
    std::string gateway{};  // text, default empty
    int loadGameIndex{};  // integer, default 0
    std::string saveGameFile{};  // file name, default empty
    bool autoSaveGames{};  // boolean, default false
    std::string loadPositionFile{};  // file name, default empty
    int loadPositionIndex{};  // integer, default 1
    std::string savePositionFile{};  // file name, default empty
    bool matchMode{};  // boolean, default false
    int matchGames{};  // integer, default 0
    bool monoMode{};  // boolean, default false
    bool debugMode{};  // boolean, default false
    bool clockMode{};  // boolean, default true
    std::string searchTime{};  // text, default empty
    int searchDepth{};  // integer, default 0
    bool showCoords{};  // boolean, default false
    bool showThinking{};  // boolean, default false
    bool ponderNextMove{};  // boolean, default true
    bool periodicUpdates{};  // boolean, default true
    bool popupExitMessage{};  // boolean, default true
    bool popupMoveErrors{};  // boolean, default false
    // clockFont: font, stored in the font table
    // messageFont: font, stored in the font table
    // coordFont: font, stored in the font table
    // tagsFont: font, stored in the font table
    // commentFont: font, stored in the font table
    // icsFont: font, stored in the font table
    int boardSize{};  // board size, default none chosen (largest that fits)
    bool ringBellAfterMoves{};  // boolean, default true
    bool alwaysOnTop{};  // boolean, default false
    bool autoCallFlag{};  // boolean, default false
    bool autoComment{};  // boolean, default false
    bool autoObserve{};  // boolean, default false
    bool flipView{};  // boolean, default false
    bool autoFlipView{};  // boolean, default true
    bool autoRaiseBoard{};  // boolean, default true
    bool alwaysPromoteToQueen{};  // boolean, default false
    bool oldSaveStyle{};  // boolean, default false
    bool quietPlay{};  // boolean, default false
    bool getMoveList{};  // boolean, default true
    bool testLegality{};  // boolean, default true
    bool premove{};  // boolean, default true
    bool premoveWhite{};  // boolean, default false
    std::string premoveWhiteText{};  // text, default empty
    bool premoveBlack{};  // boolean, default false
    std::string premoveBlackText{};  // text, default empty
    bool icsAlarm{};  // boolean, default true
    int icsAlarmTime{};  // integer, default 5000
    bool localLineEditing{};  // boolean, default true
    bool animateMoving{};  // boolean, default true
    int animateSpeed{};  // integer, default 10
    bool animateDragging{};  // boolean, default true
    bool blindfold{};  // boolean, default false
    bool highlightLastMove{};  // boolean, default true
    bool highlightDragging{};  // boolean, default false
    bool colorizeMessages{};  // boolean, default true
    // colorShout: text attributes, stored in the colour-class table
    // colorSShout: text attributes, stored in the colour-class table
    // colorChannel1: text attributes, stored in the colour-class table
    // colorChannel: text attributes, stored in the colour-class table
    // colorKibitz: text attributes, stored in the colour-class table
    // colorTell: text attributes, stored in the colour-class table
    // colorChallenge: text attributes, stored in the colour-class table
    // colorRequest: text attributes, stored in the colour-class table
    // colorSeek: text attributes, stored in the colour-class table
    // colorNormal: text attributes, stored in the colour-class table
    Colour colorBackground{};  // colour, default "#FFFFFF"
    std::string soundShout{};  // file name, default empty
    std::string soundSShout{};  // file name, default empty
    std::string soundChannel1{};  // file name, default empty
    std::string soundChannel{};  // file name, default empty
    std::string soundKibitz{};  // file name, default empty
    std::string soundTell{};  // file name, default empty
    std::string soundChallenge{};  // file name, default empty
    std::string soundRequest{};  // file name, default empty
    std::string soundSeek{};  // file name, default empty
    std::string soundMove{};  // file name, default empty
    std::string soundBell{};  // file name, default "$"
    std::string soundIcsWin{};  // file name, default empty
    std::string soundIcsLoss{};  // file name, default empty
    std::string soundIcsDraw{};  // file name, default empty
    std::string soundIcsUnfinished{};  // file name, default empty
    std::string soundIcsAlarm{};  // file name, default empty
    bool reuseFirst{};  // boolean, default true
    bool reuseSecond{};  // boolean, default true
    SerialSettings comPortSettings{};  // serial settings, default 9600 baud, 7 data bits, Space parity, 1 stop bit, no flow control
    int x{};  // integer, default unset
    int y{};  // integer, default unset
    int icsX{};  // integer, default unset
    int icsY{};  // integer, default unset
    int icsW{};  // integer, default unset
    int icsH{};  // integer, default unset
    int analysisX{};  // integer, default unset
    int analysisY{};  // integer, default unset
    int analysisW{};  // integer, default unset
    int analysisH{};  // integer, default unset
    int commentX{};  // integer, default unset
    int commentY{};  // integer, default unset
    int commentW{};  // integer, default unset
    int commentH{};  // integer, default unset
    int historyX{};  // integer, default unset
    int historyY{};  // integer, default unset
    int historyW{};  // integer, default unset
    int historyH{};  // integer, default unset
    bool historyUp{};  // set-true, default false
    int tagsX{};  // integer, default unset
    int tagsY{};  // integer, default unset
    int tagsW{};  // integer, default unset
    int tagsH{};  // integer, default unset
    int gameListX{};  // integer, default unset
    int gameListY{};  // integer, default unset
    int gameListW{};  // integer, default unset
    int gameListH{};  // integer, default unset
    std::string settingsFile{};  // settings file, default "pavlor.ini"
    bool saveSettingsOnExit{};  // boolean, default true
    bool chessProgram{};  // boolean, default false
    std::string icsMenu{};  // text, default the built-in menu list (Part 7.2)
    std::string icsNames{};  // text, default built-in server list (Part 7.2)
    std::string firstChessProgramNames{};  // text, default built-in engine list
    std::string secondChessProgramNames{};  // text, default built-in engine list
    std::string initialMode{};  // text, default empty
    std::string variant{};  // text, default "normal"
    int firstProtocolVersion{};  // integer, default 2
    int secondProtocolVersion{};  // integer, default 2
    bool loadOpenTag{};  // boolean, default false
    int blunderAnalystSecond{};  // integer, default 1
    int blunderAnalystThreshold{};  // integer, default 200
    bool blunderAnalystWhiteMoves{};  // boolean, default true
    bool blunderAnalystBlackMoves{};  // boolean, default true
    bool blunderAnalystDeleteComments{};  // boolean, default true
    bool blunderAnalystAbsoluteScore{};  // boolean, default true
    bool zippyTalk{};  // boolean, default false
    bool zippyPlay{};  // boolean, default false
    std::string zippyLines{};  // file name, default "yow.lines"
    std::string zippyPinhead{};  // text, default empty
    std::string zippyPassword{};  // text, default empty
    std::string zippyPassword2{};  // text, default empty
    std::string zippyWrongPassword{};  // text, default empty
    std::string zippyAcceptOnly{};  // text, default empty
    bool zippyUseI{};  // boolean, default true
    int zippyBughouse{};  // integer, default 0
    bool zippyNoplayCrafty{};  // boolean, default false
    std::string zippyGameEnd{};  // text, default "gameend\n"
    std::string zippyGameStart{};  // text, default empty
    bool zippyAdjourn{};  // boolean, default false
    bool zippyAbort{};  // boolean, default false
    std::string zippyVariants{};  // text, default "normal"
    int zippyMaxGames{};  // integer, default 0
    int zippyReplayTimeout{};  // integer, default 120
    int zippyReplyTimeout{};  // integer, default 0
    // Tables filled through the font and text-attribute rows.
    std::array<std::array<FontSpec, FontKindCount>, BoardSizeCount> fonts{};
    std::array<TextClass, ColourClassCount> textClasses{};
};

extern AppSettings appSettings;
// The directory of the running executable, found before any option is read.
extern std::string programDirectory;

}  // namespace pavlor
