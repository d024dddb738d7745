package vemo.Kalido.example;

import vemo.Kalido.AndroidApiCalls;
import vemo.Kalido.CollageConfig;
import vemo.Kalido.ImageROIInfo;
import vemo.Kalido.KalidoEngineLib;

/**
 * The smallest Java host of libPlexa.so: makes one collage of the photos named on the command
 * line and prints where each photo went. Run with -Djava.library.path=build/lib.
 */
public final class CollageExample {
    private CollageExample() {}

    public static void main(String[] photos) throws InterruptedException {
        AndroidApiCalls api = new AndroidApiCalls(AndroidApiCalls.ARGB8888);
        CollageConfig config = new CollageConfig(photos.length, 1080, 1920, AndroidApiCalls.ARGB8888);
        int handle = KalidoEngineLib.CreateCollage(api, config, photos, 0, new int[photos.length]);
        if (handle == 0 || api.awaitNextResponse(60_000) != 2) {
            System.err.println("no collage");
            return;
        }
        ImageROIInfo records = api.placements();
        for (int i = 0; i < records.count(); i++) {
            int[] v = records.get(i).values;
            System.out.printf("%s -> cell %dx%d at (%d, %d)%n", records.get(i).path, v[2], v[3], v[0], v[1]);
        }
        // api.canvas().GetBuffer() now holds the collage's pixels (bytes R, G, B, A).
        KalidoEngineLib.DoDeInit(handle);
        api.awaitNextResponse(60_000);   // 3: the collage is released
    }
}
