// The core of the page side of the bridge, filled in piece by piece: the
// optional prototype freeze, the pattern, the pattern router, the core
// functions and the event dispatch.
(function () {
__RAW_freeze_prototype__
__RAW_pattern_script__
__RAW_pattern_router__
__RAW_core_script__
__RAW_event_dispatch_script__
})();
