-- waitFor(what, frames, ok): yields frame by frame until ok() holds; fails naming `what` when
-- it does not within `frames` frames.
return function(what, frames, ok)
    for _ = 1, frames do
        if ok() then return end
        coroutine.yield()
    end
    error(what .. " within " .. frames .. " frames", 2)
end
