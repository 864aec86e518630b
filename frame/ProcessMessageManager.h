#pragma once
// The base class of message managers: identity, gateway, name-to-handler dispatch and sending.
#include <map>
#include <string>

#include "frame/ClassFunctionMapper.h"
#include "frame/ExternalGatewayBase.h"
#include "frame/MessageObject.h"

class ProcessMessageManager;

// The process's message manager: the panel controller, created on first use.
ProcessMessageManager* GetMessageManager();

class ProcessMessageManager {
public:
    using TextMapper = ESKAUtils::ClassFunctionMapper<ProcessMessageOutput, const std::string&,
                                                      ProcessMessageManager>;
    using MessageMapper = ESKAUtils::ClassFunctionMapper<ProcessMessageOutput, const MessageObject&,
                                                         ProcessMessageManager>;
    // Text handlers that read the payload where it lies, for the call only.
    using BorrowedTextMapper =
        ESKAUtils::ClassFunctionMapper<ProcessMessageOutput, BorrowedText, ProcessMessageManager>;

    ProcessMessageManager();
    virtual ~ProcessMessageManager();
    ProcessMessageManager(const ProcessMessageManager&) = delete;
    ProcessMessageManager& operator=(const ProcessMessageManager&) = delete;

    virtual int initialize(const char* commandLine, InitializationStructure* initStructure);
    virtual int finalize(const char* arguments);
    virtual bool processMessage(const std::string& message, const std::string& xmlData,
                                ProcessMessageOutput& output, const MessageObject& messageObject);
    virtual ExternalGatewayBase* getExternalGateway();
    virtual std::string sendMessage(MessageObject& messageObject);
    virtual std::string sendSyncMessageToCore(const std::string& message,
                                              const std::string& xmlData);
    virtual std::string sendAsyncMessageToCore(const std::string& message,
                                               const std::string& xmlData);
    virtual std::string sendSyncMessageToContainer(const std::string& message,
                                                   const std::string& xmlData);
    virtual std::string sendAsyncMessageToContainer(const std::string& message,
                                                    const std::string& xmlData);
    virtual std::string sendSyncMessageToApplet(const std::string& targetID,
                                                const std::string& targetVersion,
                                                const std::string& message,
                                                const std::string& xmlData);
    virtual std::string sendAsyncMessageToApplet(const std::string& targetID,
                                                 const std::string& targetVersion,
                                                 const std::string& message,
                                                 const std::string& xmlData);
    virtual std::string sendMessageToParent(const MessageObject& messageObject);
    virtual std::string sendMessageToParent(const std::string& message, const std::string& xmlData,
                                            bool isAsync);
    // The factory getInstance asks for a new registry entry; this class makes none.
    virtual ProcessMessageManager* createNewInstance();

    // The registry: the manager under `instanceID`; with `create`, a new one when there is none.
    static ProcessMessageManager* getInstance(const std::string& instanceID, bool create);
    static bool removeInstance(const std::string& instanceID);
    static bool removeInstance(ProcessMessageManager* manager);

    // The applet's resource folder: the bundle's resources when present, else "resource".
    std::string getResourceDir() const;

    // Registration: a member function of a derived manager under a message name. A name has
    // one text handler, which takes the payload as a string or borrows it.
    template <typename Derived>
    static void registerTextHandler(const std::string& name,
                                    ProcessMessageOutput (Derived::*fn)(const std::string&),
                                    ProcessMessageManager* object = nullptr) {
        mBorrowedTextMapper.erase(name);
        mFunctionMapper[name] = {static_cast<TextMapper::Function>(fn), object};
    }
    template <typename Derived>
    static void registerTextHandler(const std::string& name,
                                    ProcessMessageOutput (Derived::*fn)(BorrowedText),
                                    ProcessMessageManager* object = nullptr) {
        mFunctionMapper.erase(name);
        mBorrowedTextMapper[name] = {static_cast<BorrowedTextMapper::Function>(fn), object};
    }
    // Whether the text handler of `name` borrows the payload: then the entry point does not
    // copy it out of the host's structure.
    static bool borrowsText(const std::string& name);
    template <typename Derived>
    static void registerMessageHandler(const std::string& name,
                                       ProcessMessageOutput (Derived::*fn)(const MessageObject&),
                                       ProcessMessageManager* object = nullptr) {
        mFunctionMessageObjectMapper[name] = {static_cast<MessageMapper::Function>(fn), object};
    }

    bool mIsHighDPI = false;
    std::string mAppletID;
    std::string mAppletVersion;
    std::string mAppletInstanceID;
    std::string mAppletDIR;
    ExternalGatewayBase mGateway;
    std::string mParentAppletID;
    std::string mParentAppletVersion;

    static std::map<std::string, TextMapper::ClassData> mFunctionMapper;
    static std::map<std::string, BorrowedTextMapper::ClassData> mBorrowedTextMapper;
    static std::map<std::string, MessageMapper::ClassData> mFunctionMessageObjectMapper;
    static std::map<std::string, ProcessMessageManager*> mInstances;
};
