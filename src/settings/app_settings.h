// Every setting of the program in one record. Field names are the option names; the member
// initialisers are the built-in defaults, so a default-constructed record is the fresh start.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "settings/builtin_lists.h"

namespace pavlor {

using Colour = uint32_t;  // 0xRRGGBB

// Bounds the board size index, 0 to 17, and gives the font table one row for each size.
inline constexpr int BoardSizeCount = 18;
inline constexpr int FontKindCount = 6;
// Must equal the number of ColourClass enumerators, since the classes index arrays of this length;
// a class added without raising it would index past the end.
inline constexpr int ColourClassCount = 11;
// The marker for "no saved window position".
inline constexpr int UnsetPosition = INT32_MIN;

// Serves as the column index of a FontTable row, so the values must run without gaps from 0 to
// FontKindCount - 1.
enum FontKind { FontClock = 0, FontMessage, FontCoord, FontIcs, FontComment, FontTags };

// Equality compares the point size as an exact float, which works for two fonts parsed from the
// same text.
struct FontSpec {
    std::string faceName;  // at most 31 characters
    float pointSize = 0;
    bool bold = false, italic = false, underline = false, strikeout = false;
    bool operator==(const FontSpec&) const = default;
};

// Effects mask bits of a text class.
inline constexpr int EffectBold = 1, EffectItalic = 2, EffectUnderline = 4, EffectStrikeout = 8;

// The order is an index: the default colours and AppSettings::textClasses are laid out by it, so
// moving an enumerator means moving its default as well.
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

// Colour and effects are set by one option and the sound by another, so storing the first two must
// leave the sound alone.
struct TextClass {
    Colour colour = 0;
    int effects = 0;  // Effect... bits
    std::string sound;
    bool operator==(const TextClass&) const = default;
};

// SerialSettings keeps these as plain ints, so the compiler does not stop a value outside the
// enumeration.
enum SerialParity { ParityNone = 0, ParityOdd, ParityEven, ParityMark, ParitySpace };
enum SerialStopBits { StopBits1 = 0, StopBits1_5, StopBits2 };

struct SerialSettings {
    int baudRate = 9600;
    // Space parity sends the parity bit as 0, so 7 data bits plus parity travel like an 8-bit
    // character with its top bit clear.
    int dataBits = 7;
    int parity = ParitySpace;
    int stopBits = StopBits1;
    bool outXonXoff = false, outCts = false, outDsr = false;
    // Not options, but part of the port set-up.
    bool binaryMode = true, dtrEnabled = true, rtsEnabled = true, txContinueOnXoff = true;
    // Compares the port set-up flags as well as the options.
    bool operator==(const SerialSettings&) const = default;
};

using FontTable = std::array<std::array<FontSpec, FontKindCount>, BoardSizeCount>;
using TextClassTable = std::array<TextClass, ColourClassCount>;

// Parses its texts afresh at each call, and the initialisers below call it for every AppSettings
// that is default-constructed.
FontTable DefaultFontTable();
TextClassTable DefaultTextClasses();

// Option rows reach these fields through member pointers, so changing a field's type means
// changing the type its row names too.
struct AppSettings {
    std::string loadGameFile;
    // 0xFFFFCC reads as red 255, green 255 and blue 204.
    Colour whitePieceColor = 0xFFFFCC;
    Colour blackPieceColor = 0x202020;
    Colour lightSquareColor = 0xC8C365;
    Colour darkSquareColor = 0x77A26D;
    Colour highlightSquareColor = 0xFFFF00;
    Colour premoveHighlightColor = 0xFF0000;
    int movesPerSession = 40;
    // Holds two commands, each closed by its own newline. In an options file they are written
    // "new\nrandom\n" within quotes, where the parser turns each \n into a real line end.
    std::string initString = "new\nrandom\n";
    std::string secondInitString = "new\nrandom\n";
    std::string firstComputerString = "computer\n";
    std::string secondComputerString = "computer\n";
    std::string firstChessProgram;
    std::string secondChessProgram;
    bool firstPlaysBlack = false;
    bool noChessProgram = false;
    std::string firstHost = "localhost";
    std::string secondHost = "localhost";
    std::string firstDirectory;
    std::string secondDirectory;
    std::string remoteShell;
    std::string remoteUser;
    float timeDelay = 1.0f;
    std::string timeControl = "5";
    int timeIncrement = -1;
    bool internetChessServerMode = false;
    std::string internetChessServerHost;
    std::string internetChessServerPort = "5000";
    std::string internetChessServerCommPort;
    std::string internetChessServerLogonScript = "ics.ini";
    bool useTelnet = false;
    std::string telnetProgram = "telnet";
    std::string icshelper;
    std::string gateway;
    int loadGameIndex = 0;
    std::string saveGameFile;
    bool autoSaveGames = false;
    std::string loadPositionFile;
    int loadPositionIndex = 1;
    std::string savePositionFile;
    bool matchMode = false;
    int matchGames = 0;
    bool monoMode = false;
    bool debugMode = false;
    bool clockMode = true;
    std::string searchTime;
    int searchDepth = 0;
    bool showCoords = false;
    bool showThinking = false;
    bool ponderNextMove = true;
    bool periodicUpdates = true;
    bool popupExitMessage = true;
    bool popupMoveErrors = false;
    // Order matters with font options: a font read while this is -1 is stored for all sizes, later
    // on only for the size set here.
    int boardSize = -1;  // an index of BoardSizeNames, or -1: none chosen yet
    bool ringBellAfterMoves = true;
    bool alwaysOnTop = false;
    bool autoCallFlag = false;
    bool autoComment = false;
    bool autoObserve = false;
    bool flipView = false;
    bool autoFlipView = true;
    bool autoRaiseBoard = true;
    bool alwaysPromoteToQueen = false;
    // Switches the suggested file extensions from pgn and fen to gam and pos.
    bool oldSaveStyle = false;
    bool quietPlay = false;
    bool getMoveList = true;
    bool testLegality = true;
    bool premove = true;
    bool premoveWhite = false;
    std::string premoveWhiteText;
    bool premoveBlack = false;
    std::string premoveBlackText;
    bool icsAlarm = true;
    int icsAlarmTime = 5000;
    bool localLineEditing = true;
    bool animateMoving = true;
    int animateSpeed = 10;
    bool animateDragging = true;
    bool blindfold = false;
    bool highlightLastMove = true;
    bool highlightDragging = false;
    bool colorizeMessages = true;
    Colour colorBackground = 0xFFFFFF;
    std::string soundMove;
    std::string soundBell = "$";
    std::string soundIcsWin;
    std::string soundIcsLoss;
    std::string soundIcsDraw;
    std::string soundIcsUnfinished;
    std::string soundIcsAlarm;
    bool reuseFirst = true;
    bool reuseSecond = true;
    SerialSettings comPortSettings{};
    // The marker lies far below any real coordinate, because 0 and small negative values can be
    // true screen positions.
    int x = UnsetPosition;
    int y = UnsetPosition;
    int icsX = UnsetPosition;
    int icsY = UnsetPosition;
    int icsW = UnsetPosition;
    int icsH = UnsetPosition;
    int analysisX = UnsetPosition;
    int analysisY = UnsetPosition;
    int analysisW = UnsetPosition;
    int analysisH = UnsetPosition;
    int commentX = UnsetPosition;
    int commentY = UnsetPosition;
    int commentW = UnsetPosition;
    int commentH = UnsetPosition;
    int historyX = UnsetPosition;
    int historyY = UnsetPosition;
    int historyW = UnsetPosition;
    int historyH = UnsetPosition;
    bool historyUp = false;
    int tagsX = UnsetPosition;
    int tagsY = UnsetPosition;
    int tagsW = UnsetPosition;
    int tagsH = UnsetPosition;
    int gameListX = UnsetPosition;
    int gameListY = UnsetPosition;
    int gameListW = UnsetPosition;
    int gameListH = UnsetPosition;
    // A relative name is taken from programDirectory, not from the current directory, when
    // ReadOptionsFile(name) opens it.
    std::string settingsFile = "pavlor.ini";
    bool saveSettingsOnExit = true;
    bool chessProgram = false;
    // Copied into a string, so a changed menu leaves the built-in constant intact for a later
    // ResetSettings.
    std::string icsMenu = DefaultIcsMenu;
    std::string icsNames = DefaultIcsNames;
    std::string firstChessProgramNames = DefaultEngineNames;
    // Starts as a separate copy of the first engine's list, so the two can be changed
    // independently.
    std::string secondChessProgramNames = DefaultEngineNames;
    std::string initialMode;
    std::string variant = "normal";
    int firstProtocolVersion = 2;
    int secondProtocolVersion = 2;
    // While this is false, ShowTagsWindow does nothing in ModePlayFromFile.
    bool loadOpenTag = false;
    int blunderAnalystSecond = 1;
    int blunderAnalystThreshold = 200;
    bool blunderAnalystWhiteMoves = true;
    bool blunderAnalystBlackMoves = true;
    bool blunderAnalystDeleteComments = true;
    bool blunderAnalystAbsoluteScore = true;
    bool zippyTalk = false;
    bool zippyPlay = false;
    std::string zippyLines = "yow.lines";
    std::string zippyPinhead;
    std::string zippyPassword;
    std::string zippyPassword2;
    std::string zippyWrongPassword;
    std::string zippyAcceptOnly;
    bool zippyUseI = true;
    int zippyBughouse = 0;
    bool zippyNoplayCrafty = false;
    std::string zippyGameEnd = "gameend\n";
    std::string zippyGameStart;
    bool zippyAdjourn = false;
    bool zippyAbort = false;
    std::string zippyVariants = "normal";
    int zippyMaxGames = 0;
    int zippyReplayTimeout = 120;
    int zippyReplyTimeout = 0;
    // Filled by the font rows (at the board size current then) and by the text-attribute rows;
    // the options soundShout ... soundSeek are the sounds of classes 0-8 and live here too.
    FontTable fonts = DefaultFontTable();
    TextClassTable textClasses = DefaultTextClasses();
};

extern AppSettings appSettings;
// The directory of the running executable, found before any option is read.
extern std::string programDirectory;

// Every setting back to its built-in default (programDirectory is kept).
void ResetSettings();

}  // namespace pavlor
