// The editor's checker of the runtime script language: reads a script or expression
// once, from the first character to the first error, and answers 0 or an error code
// 201..241 with the character range of the offending token.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "nd/script/func_catalogue.h"
#include "nd/script/script_dict.h"
#include "nd/ustring.h"

namespace nd::script {

// Value types (those of the runtime's ScriptValue).
enum : int32_t { kValString = 1, kValReal = 2, kValDiscrete = 4, kValInteger = 8 };

enum ExpTokenKind : int32_t {
    etkError = 0,
    etkEnd = 1,
    etkOperator = 2,
    etkVariable = 3,
    etkNumber = 4,
    etkString = 5,
    etkFunction = 6,
    etkProperty = 7,
    etkIf = 8,
    etkElse = 9,
    etkWhile = 10,
    etkReturn = 11,
    etkContinue = 12,
    etkBreak = 13,
    etkLocal = 14,
    etkLocalArray = 15,
    etkLong = 16,
    etkFloat = 17,
    etkBool = 18,
    etkStringType = 19,
    etkReserved = 6000,
};

// Operator codes of the two-character and comparison operators; every other operator
// is its own character.
enum : char16_t {
    opLess = 1, opLessEq = 2, opGreater = 3, opGreaterEq = 4, opEqual = 5, opNotEqual = 6,
    opLogAnd = 7, opLogOr = 8, opBitAnd = 9, opBitOr = 10, opBitXor = 11,
};

struct ExpToken {
    ExpTokenKind kind = etkError;
    char16_t op = 0;          // operator code of an etkOperator token
    UStringView text;         // as the checker holds it (a literal without its quotes)
    int32_t type = 0;         // value type
    int32_t index = -1;       // dictionary position (variables, properties), catalogue position (functions)
    int32_t propNumber = 0;
    bool writable = false;    // of a property
    bool hasDot = false;      // of a numeric literal
};

// A collected variable: its dictionary kind (1 discrete .. 4 string) and name.
struct VAR_NameType {
    int32_t Code = 0;
    UString Name;
    bool operator==(const VAR_NameType&) const = default;
};

class TExpChk {
public:
    using LocalList = std::map<UString, int32_t, std::less<>>;  // name -> value type

    explicit TExpChk(const ScriptDictionary* dict = nullptr, const TRuntimeFuncMgr* funcs = nullptr);
    void SetDictionary(const ScriptDictionary* dict) { dict_ = dict; }
    void SetCatalogue(const TRuntimeFuncMgr* funcs) { funcs_ = funcs; }

    // 0 or 201..241; start and end are written only for an error.
    int Check(UStringView text, int32_t& start, int32_t& end);
    int Check(UStringView text);
    // The declaration section alone: fills the local lists, 0 when it reaches the
    // first statement, else the code of the malformed declaration.
    int CheckDeclarations(UStringView text);

    // Token walk over a text without resetting the locals; errors do not stop it.
    // Token texts point into the text, which must outlive the walk.
    void BeginTokens(UStringView text);
    // Drops the reference to the last text; the error code and name stay.
    void ForgetText();
    const ExpToken& NextToken();
    const ExpToken& Token() const { return tok_; }

    int ErrorCode() const { return err_; }
    const UString& ErrorName() const { return errName_; }
    const LocalList& LocalScalars() const { return scalars_; }
    const LocalList& LocalArrays() const { return arrays_; }

    // The editor's off switch ("DisableExpCheck").
    void SetDisabled(bool off) { disabled_ = off; }
    bool IsDisabled() const { return disabled_; }

    // Entry points that wrap a text into a one-statement script.
    static int CheckNumExpr(TExpChk& chk, UStringView text, int32_t& start, int32_t& end);
    static int CheckStrExpr(TExpChk& chk, UStringView text, int32_t& start, int32_t& end);
    static int CheckFloatTarget(TExpChk& chk, UStringView text, int32_t& start, int32_t& end);
    static int CheckBoolTarget(TExpChk& chk, UStringView text, int32_t& start, int32_t& end);
    static int CheckStrTarget(TExpChk& chk, UStringView text, int32_t& start, int32_t& end);
    // Appends each dictionary variable the text names, once per name.
    static void CollectVarNames(TExpChk& chk, UStringView text, std::vector<VAR_NameType>& list);

private:
    void Reset(UStringView text);
    void Fail(int code, UStringView name = {});
    void Next(bool allowUnknown = false);
    void Resolve(UStringView ident, bool beforeParen, bool allowUnknown);
    bool IsOp(char16_t op) const { return tok_.kind == etkOperator && tok_.op == op; }
    bool IsOtherOperatorThanParen() const { return tok_.kind == etkOperator && tok_.op != u'('; }

    void Declarations();
    void Declaration(int32_t type);
    bool InitValueFits(int32_t type) const;
    void Statements();
    void Assignment();
    void Logical();
    void Bitwise();
    void Comparison();
    void Additive(bool shortForm);
    void Multiplicative(bool shortForm);
    void Primary(bool shortForm);
    void ShortExpr();
    void ElementAccess();
    void CallCheck();
    void FreeArgList();

    struct NestingGuard {
        explicit NestingGuard(TExpChk& c);
        ~NestingGuard() { --chk.nesting_; }
        TExpChk& chk;
    };

    const ScriptDictionary* dict_;
    const TRuntimeFuncMgr* funcs_;
    bool disabled_ = false;

    UStringView text_;
    size_t pos_ = 0;
    size_t resume_ = 0;  // where a token walk goes on after a failed token
    ExpToken tok_;
    int err_ = 0;
    UString errName_;
    bool sectionEndErr_ = false;  // the error came from the token that ended the declarations
    int32_t ifCount_ = 0;
    int32_t parenDepth_ = 0;
    int32_t braceDepth_ = 0;
    // Per open brace: whether it opens a while body; `continue` is taken only inside one.
    std::vector<bool> braceLoops_;
    bool loopHeader_ = false;  // the last statement was a while header
    int32_t exprType_ = 0;
    int nesting_ = 0;
    LocalList scalars_;
    LocalList arrays_;
};

// The message of a code: the catalogue text, with "," and the name appended when the
// code names one and the name is not empty; "" for a code outside 201..241.
UString ExpChkErrorText(int code, UStringView name);

// The editor's one checker, used by every caller on the user-interface thread.
TExpChk& GlobalExpChk();

// TExpChk::CheckNumExpr on the global checker is 0.
bool CheckNumExpression(UStringView text);
void CollectExpVarNames(UStringView text, std::vector<VAR_NameType>& list);

// The text with every occurrence of old name as a variable name (alone, or before
// "." or "\") replaced; only identifiers are touched, never literals or comments.
// "" when the text is empty or nothing changed.
UString ReplaceScriptVarName(UStringView text, UStringView oldName, UStringView newName);

}  // namespace nd::script
