#pragma once
// Tuning variables: named floats in one tree addressed by dotted names
// ("Fog.Controller.Points.45.Density"), each leaf with its parameter
// description and one or more values. Users read a value once, keep a
// pointer to the live float, or bind a callback that is called at once and
// again on every change announced through the tree.
//
// Pointers handed out stay valid for the tree's lifetime: nodes and values
// never move, and values dropped by a redefinition or by the editor are
// kept aside instead of being freed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/ptr_container/ptr_vector.hpp>

namespace Input
{
class ISystemInput;
}

class TuningControl
{
public:
    enum EParamType : int32_t
    {
        TypeFloat = 0,
        TypeInt = 1,
        TypeBool = 2,
    };

    // How a loaded line marked "#" is treated.
    enum ELoadMode : int32_t
    {
        LoadDropUnused = 0, // the parameter is not defined
        LoadAsUsed = 1,     // the mark is ignored
        LoadMarkUnused = 2, // defined and marked unused
    };

    class CNode;
    class CLeaf;
    class CBranch;

    struct CEnumItem
    {
        std::string name;
        float fValue = 0.0f;
    };

    struct CParamDesc
    {
        int32_t nStepExp = 0;       // one step is 10^nStepExp
        int32_t nPrecisionExp = -5; // values within half of 10^nPrecisionExp are equal
        float fMax = 0.0f;
        bool bHasMax = false;
        float fMin = 0.0f;
        bool bHasMin = false;
        std::vector<CEnumItem> items;
        EParamType type = TypeFloat;
        bool bVector = false;
        bool bUnused = false;

        // Int exponents are at least 0; bool exponents are 0.
        void Normalize();
    };

    class CValue
    {
    public:
        // Enum display starts on when allowed and an item matches fValue.
        CValue(float fValue, const CParamDesc* pDesc, bool bEnumAllowed);

        float GetFloat() const { return m_fValue; }
        int GetInt() const;
        bool GetBool() const;
        float GetInitial() const { return m_fInitial; }
        bool IsModified() const;
        // Within half of 10^precision of fOther.
        bool Equals(float fOther) const;
        // Index of the first item equal to the value, -1 when none.
        int FindEnumItem() const;

        // Sets the value limited by the description; a bool rounds to 0 or 1.
        void SetValue(float fValue);
        void Clamp();
        // The candidate, the item name, or the value by type.
        std::string GetText() const;

        // On only when asked and the description has items; returns the state.
        bool SetEnumShown(bool bShown);
        // Typed text shown by GetText until applied.
        void AppendCandidateChar(char c) { m_Candidate += c; }
        // Sets the number read from the start of the candidate (limited as
        // SetValue does), then empties the candidate and shows no item
        // name; false when no number was read. An empty candidate changes
        // nothing.
        bool ApplyCandidate();
        bool IsEnumShown() const { return m_bEnumShown; }
        bool IsEnumAllowed() const { return m_bEnumAllowed; }
        bool IsUsed() const { return m_bUsed; }
        void MarkUsed() { m_bUsed = true; }
        const std::string& GetCandidate() const { return m_Candidate; }
        const CParamDesc& GetDesc() const { return *m_pDesc; }
        // The live float; valid for the owning tree's lifetime.
        float* GetPointer() { return &m_fValue; }

    private:
        float m_fInitial;
        float m_fValue;
        bool m_bUsed = false;
        const CParamDesc* m_pDesc; // the owning leaf's description
        bool m_bEnumShown;
        bool m_bEnumAllowed;
        std::string m_Candidate; // typed in the editor, not yet applied
    };

    // A row of the editor: the node (null past the last row), the element
    // (-1 for a branch or a vector leaf's own row) and the dotted path.
    struct CRowRef
    {
        CNode* pNode = nullptr;
        int32_t nElement = 0;
        std::string path;
    };


    class CNode
    {
    public:
        virtual bool IsLeaf() const = 0;
        virtual void SetOpen(bool bOpen) { m_bOpen = bOpen; }
        virtual bool IsOpen() const { return m_bOpen; }
        // Editor rows of the node and its open children; 0 when hidden.
        virtual int GetRowCount() const = 0;
        // The node at nRow counted from this node's own row.
        virtual CRowRef GetRow(int nRow, const std::string& path) = 0;
        // Appends the parameter lines of the node and everything below it.
        virtual void WriteValues(std::string& text, const std::string& path) const = 0;
        // Appends the "%" lines of the open nodes.
        virtual void WriteOpenState(std::string& text, const std::string& path) const = 0;
        virtual bool IsUnused() const = 0;
        virtual bool IsVisible() const = 0;
        virtual void MarkUnused() = 0;
        virtual void SetFilterMatch(bool bMatch) = 0;

        void SetActive(bool bActive) { m_bActive = bActive; }
        bool IsActive() const { return m_bActive; }
        bool GetOpenFlag() const { return m_bOpen; }

    protected:
        CNode() = default;
        CNode(const CNode&) = delete;
        CNode& operator=(const CNode&) = delete;
        ~CNode() = default;

        bool m_bOpen = false;
        bool m_bActive = false;
    };

    class CLeaf final : public CNode
    {
    public:
        using CValues = boost::ptr_vector<CValue>;

        CLeaf() = default;

        bool IsLeaf() const override { return true; }
        int GetRowCount() const override;
        CRowRef GetRow(int nRow, const std::string& path) override;
        void WriteValues(std::string& text, const std::string& path) const override;
        void WriteOpenState(std::string& text, const std::string& path) const override;
        bool IsUnused() const override { return m_Desc.bUnused; }
        bool IsVisible() const override { return !m_Desc.bUnused && m_bFilterMatch; }
        void MarkUnused() override { m_Desc.bUnused = true; }
        void SetFilterMatch(bool bMatch) override { m_bFilterMatch = bMatch; }

        // Copies and normalises the description and gives the leaf one value
        // per float (one value 0 for an empty list). Values already there are
        // reused in place, so pointers to them stay valid.
        void SetDescription(const CParamDesc& desc, const std::vector<float>& values);
        const CParamDesc& GetDesc() const { return m_Desc; }
        bool IsVector() const { return m_Desc.bVector; }
        bool GetFilterMatch() const { return m_bFilterMatch; }
        void ClearUnused() { m_Desc.bUnused = false; }

        // The accessors of the program's readers: they clear the unused flag.
        CValues& GetValues();
        float* GetValuePointer();
        std::vector<float*> GetValuePointers();
        // The values as they are, for the writer and the editor.
        const CValues& PeekValues() const { return m_Values; }
        bool HasModifiedValues() const;

        // A new value 0 after element nAfter (-1: at the front).
        void InsertValue(int nAfter);
        // Removes element nIndex while two or more values remain.
        bool RemoveValue(int nIndex);
        // Moves element nElement one step in the direction (+1 or -1): to
        // the neighbouring item when its items are shown, wrapping at both
        // ends, else by 10^step exponent; then limits it.
        void Step(int nElement, int nDirection);
        // Steps ten times larger for each +1, smaller for each -1.
        void ChangeStep(int nDelta);

        int32_t GetSelectedElement() const { return m_nSelectedElement; }
        void SetSelectedElement(int32_t nElement) { m_nSelectedElement = nElement; }

    private:
        bool m_bFilterMatch = true;
        CParamDesc m_Desc;
        CValues m_Values;
        int32_t m_nSelectedElement = 0;
        CValues m_Retired; // dropped values, kept alive for readers' pointers
    };

    class CBranch final : public CNode
    {
    public:
        using CBranches = std::list<std::pair<std::string, CBranch>>;
        using CLeaves = std::list<std::pair<std::string, CLeaf>>;
        using CPath = std::vector<std::string>;

        explicit CBranch(bool bRoot = false) : m_bRoot(bRoot) {}

        bool IsLeaf() const override { return false; }
        // Also clears the filter-opened flags of this branch and below.
        void SetOpen(bool bOpen) override;
        // Open, or opened by the filter here or anywhere below.
        bool IsOpen() const override;
        int GetRowCount() const override;
        CRowRef GetRow(int nRow, const std::string& path) override;
        void WriteValues(std::string& text, const std::string& path) const override;
        void WriteOpenState(std::string& text, const std::string& path) const override;
        bool IsUnused() const override;
        bool IsVisible() const override;
        void MarkUnused() override;
        void SetFilterMatch(bool bMatch) override;

        // Defines or redefines the leaf at the path, creating missing
        // branches; the leaf keeps its place and flags.
        CLeaf& AddLeaf(const CPath& components, const CParamDesc& desc, const std::vector<float>& values);
        // Null when missing; nothing is created.
        CBranch* FindBranch(const std::string& name);
        const CBranch* FindBranch(const std::string& name) const;
        CLeaf* FindLeaf(const std::string& name);
        const CLeaf* FindLeaf(const std::string& name) const;
        CBranch& GetOrAddBranch(const std::string& name);
        // A missing leaf is appended with the default description, no values.
        CLeaf& GetOrAddLeaf(const std::string& name);

        // Row of the path below this branch, counted from its own row as if
        // it were open; INT32_MIN when a named node is hidden or missing.
        int RowOf(const CPath& components, int nElement) const;
        // The filter's words from nFirst on; sets filter matches below.
        void ApplyWordFilter(const std::vector<std::string>& words, size_t nFirst);
        void ClearFilterOpened();
        void ClearActive();
        // Sets the open flag of every node below this branch.
        void SetAllOpen(bool bOpen);
        // Any leaf below, whatever the filter shows.
        bool HasModifiedValues() const;

        // "a.b" + "c" is "a.b.c"; below the root the name alone.
        static std::string ChildPath(const std::string& path, const std::string& name);

        bool IsRoot() const { return m_bRoot; }
        bool IsFilterOpened() const { return m_bFilterOpened; }
        const CBranches& GetBranches() const { return m_Branches; }
        const CLeaves& GetLeaves() const { return m_Leaves; }
        CBranches& GetBranches() { return m_Branches; }
        CLeaves& GetLeaves() { return m_Leaves; }

    private:
        bool IsFilterOpenedBelow() const;
        int RowOf(CPath::const_iterator first, CPath::const_iterator last, int nElement) const;

        CBranches m_Branches;
        CLeaves m_Leaves;
        bool m_bRoot;
        bool m_bFilterOpened = false;
    };

    // How the editor draws, read once from the variables under a prefix
    // ("Tuning" in the renderer); a missing variable is created with the
    // renderer's default.
    struct CDrawSettings
    {
        struct CColour
        {
            float r = 0.0f;
            float g = 0.0f;
            float b = 0.0f;
            float a = 1.0f;
        };

        CDrawSettings(TuningControl& tree, const std::string& prefix);

        CColour activeAdd; // added to the colour of the selected row
        CColour branches;
        CColour leaves;
        CColour values;
        CColour details;
        CColour background;
        CColour filter;
        CColour path;
        bool bEnableBackground = true;
        // Pixels by which a background reaches beyond its text.
        float fBackgroundMarginX = 0.0f;
        float fBackgroundMarginY = 0.0f;
        // Pixels of indentation per depth.
        int32_t nTabShift = 0;
        float fFontScale = 1.0f;
        // Pixels; where the cursor row is drawn.
        float fPosX = 0.0f;
        float fPosY = 0.0f;
        // Rows drawn above and below the cursor row.
        int32_t nShownRows = 0;
    };

    class CChangeHandler
    {
    public:
        // Told first about every value changed through the editor.
        virtual void OnTuningValueChanged(const std::string& name, const float& fValue) = 0;

    protected:
        ~CChangeHandler() = default;
    };

    // The editor's name filter: words of letters, digits and "_" separated
    // by "."; branches match words in order, the last word is in the leaf.
    class CVisibleFilter
    {
    public:
        explicit CVisibleFilter(CBranch* pRoot) : m_pRoot(pRoot) {}

        // Each changes the text and applies it; true when it did.
        bool AppendChar(char c);
        bool Backspace();
        bool Clear();
        bool SetText(const std::string& text);
        void Apply();

        const std::string& GetText() const { return m_Text; }
        const std::vector<std::string>& GetWords() const { return m_Words; }

    private:
        CBranch* m_pRoot; // not owned
        std::vector<std::string> m_Words;
        std::string m_Text;
    };

    class CStructLoader;

    using Callback1 = boost::function<void(float)>;
    using Callback2 = boost::function<void(float, float)>;
    using Callback3 = boost::function<void(float, float, float)>;
    using Callback4 = boost::function<void(float, float, float, float)>;
    using Callback5 = boost::function<void(float, float, float, float, float)>;

    TuningControl();
    TuningControl(const TuningControl&) = delete;
    TuningControl& operator=(const TuningControl&) = delete;
    virtual ~TuningControl();

    // --- Lookup ---------------------------------------------------------
    // The leaf of the name, created (with missing branches) holding one
    // value 0 when missing. Never null.
    CLeaf* FindNode(const std::string& name, bool bVector = false);
    bool Exists(const std::string& name) const;
    // Marks the leaf used and returns its first value's live float.
    float* GetValuePointer(const std::string& name);
    std::vector<float*> GetValuePointers(const std::string& name);
    // A missing variable is created with fDefault as its current value.
    float* GetOrCreateValuePointer(const std::string& name, float fDefault);
    CValue& GetOrCreateValue(const std::string& name, float fDefault);

    // --- Bindings -------------------------------------------------------
    // Each call marks its variables used (creating them at 0) and calls the
    // callback at once with their first values, in the order given.
    void Bind(const std::string& name, const Callback1& callback);
    void Bind(const std::string& name1, const std::string& name2, const Callback2& callback);
    void Bind(const std::string& name1, const std::string& name2, const std::string& name3, const Callback3& callback);
    void Bind(const std::string& name1, const std::string& name2, const std::string& name3, const std::string& name4,
              const Callback4& callback);
    void Bind(const std::string& name1, const std::string& name2, const std::string& name3, const std::string& name4,
              const std::string& name5, const Callback5& callback);

    // How many bindings, of any number of names, the name is entered in.
    size_t GetBindingCount(const std::string& name) const;

    // The change handler, then the bindings of the name: one-name bindings
    // get fValue, the others the current values.
    void NotifyChanged(float fValue, const std::string& name);
    // The bindings of the name with the current values.
    void NotifyVariable(const std::string& name);
    // Every binding, once per name it was entered under.
    void NotifyAll();
    bool HasModifiedValues() const;

    // Moves the one-name bindings whose whole name matches the expression
    // to the name formatted sed-style; false (logged) for a bad expression.
    // A rule already kept is kept once; its moves run again.
    bool AddRenameRule(const std::string& pattern, const std::string& format);
    // The first matching rule's target; "" when none matches.
    std::string ApplyRenameRules(const std::string& name) const;
    // Removes the bindings whose name contains a match; false for a bad
    // expression.
    bool RemoveBindings(const std::string& pattern);
    // Removes the bindings whose name starts with the text; for names of
    // any length, which an expression could not hold.
    void RemoveBindingsStartingWith(const std::string& start);
    // The bindings entered under the name, of every arity.
    size_t CountBindings(const std::string& name) const;
    // Every binding, of every arity, counted once.
    size_t CountAllBindings() const
    {
        return std::apply([](const auto&... tables) { return (tables.size() + ...); }, m_Bindings);
    }

    // Not owned; null for none.
    void SetChangeHandler(CChangeHandler* pHandler) { m_pChangeHandler = pHandler; }

    // --- Text -----------------------------------------------------------
    // Every load ends by opening the root and restoring the selection, logs
    // every bad line and reads the lines after it; false after a bad line.
    // The "CONTROLFILE" resource.
    bool Load(int nResourceId, ELoadMode mode);
    // The file, else the resource.
    bool LoadFileOrResource(const std::string& fileName, int nResourceId, ELoadMode mode);
    // Logs bad lines with their numbers.
    bool LoadFile(const std::string& fileName, ELoadMode mode);
    // Through the main storage.
    bool LoadStorageFile(const std::string& fileName, ELoadMode mode);
    // Writes name.tmp, rotates name.bak1 to name.bak5 and replaces the file;
    // false when the new text did not replace it (the old file stays, the
    // new text is left in name.tmp when it was written).
    bool Save(const std::string& fileName);
    // The whole text Save writes; every number in it reads back (an
    // infinity as the largest float, NaN as 0).
    std::string GetSaveText() const;

    // --- Editor rows ----------------------------------------------------
    // Moves the cursor by nDelta rows within the visible rows and selects
    // the node there.
    void MoveCursor(int nDelta);
    // Opens the branches on the way and puts the cursor on the path.
    void SelectPath(const std::vector<std::string>& components, int nElement);
    void SetAllOpen(bool bOpen);

    // --- Editor ---------------------------------------------------------
    // One key-down. While "Tuning.EnableDraw" is 0 only "X" acts; Control
    // types into the filter, Shift+Delete removes or hides the selection.
    void OnKey(int nVirtualKey);
    // Where OnKey reads the modifier keys (not owned); null restores the
    // system's.
    void SetInput(Input::ISystemInput* pInput);

    const CRowRef& GetSelection() const { return m_Selection; }
    int32_t GetCursorRow() const { return m_nCursorRow; }
    bool GetShowDetails() const { return m_bShowDetails; }
    CVisibleFilter& GetFilter() { return *m_pFilter; }
    const CVisibleFilter& GetFilter() const { return *m_pFilter; }
    CStructLoader& GetLoader() { return *m_pLoader; }
    CBranch& GetRoot() { return m_Root; }
    const CBranch& GetRoot() const { return m_Root; }

private:
    struct CRenameRule;

    template <size_t, typename T>
    using Repeat = T;
    template <typename Indices>
    struct CallbackOfIndices;
    template <size_t... I>
    struct CallbackOfIndices<std::index_sequence<I...>>
    {
        using Type = boost::function<void(Repeat<I, float>...)>;
    };

    // A binding of N names, entered once under each of them.
    template <size_t N>
    struct CBinding
    {
        std::array<std::string, N> names;
        typename CallbackOfIndices<std::make_index_sequence<N>>::Type callback;
    };
    template <size_t N>
    using CBindingTable = std::multimap<std::string, CBinding<N>>;

    template <size_t N>
    CBindingTable<N>& Table()
    {
        return std::get<N - 1>(m_Bindings);
    }
    template <size_t N>
    void AddBinding(const CBinding<N>& binding);
    template <size_t N>
    void CallBinding(const CBinding<N>& binding);
    template <size_t N>
    void CallBindingsOf(const std::string& name);
    template <size_t N>
    void CallAllBindings();
    // The first value of the name, marked used (created at 0 when missing).
    float ReadBound(const std::string& name);
    void CallOneNameBindings(const std::string& name, float fValue);
    void FinishLoad();
    // The selected leaf when a value row is selected, else null.
    CLeaf* SelectedValueLeaf() const;
    // Clears the leaf's unused flag and announces its first value under
    // the selection's path.
    void Announce(CLeaf& leaf);
    // Puts the cursor back on the selection after the filter changed.
    void Reselect();
    void ToggleVariable(const std::string& name, bool bAnnounce);

    std::unique_ptr<CStructLoader> m_pLoader;
    std::unique_ptr<CVisibleFilter> m_pFilter;
    CBranch m_Root{true};
    CChangeHandler* m_pChangeHandler = nullptr;
    CRowRef m_Selection;
    int32_t m_nCursorRow = 0;
    bool m_bShowDetails = true;
    Input::ISystemInput* m_pInput = nullptr; // null: the system's
    std::tuple<CBindingTable<1>, CBindingTable<2>, CBindingTable<3>, CBindingTable<4>, CBindingTable<5>> m_Bindings;
    std::vector<CRenameRule> m_RenameRules;
};
