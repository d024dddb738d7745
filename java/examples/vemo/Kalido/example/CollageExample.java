package vemo.Kalido.example;

import vemo.Kalido.AndroidApiCalls;
import vemo.Kalido.CollageConfig;
import vemo.Kalido.ImageROIInfo;
import vemo.Kalido.KalidoEngineLib;
import vemo.Kalido.NativeHostServices;

/**
 * The smallest Java host of libPlexa.so: makes one collage of the photos named on the command
 * line with the native host services (real decoding, orientation and faces) and prints where each
 * photo went. Run with -Djava.library.path=build/lib.
 */
public final class CollageExample {
    private CollageExample() {}

    public static void main(String[] photos) throws InterruptedException {
        CollageConfig config = new CollageConfig(photos.length, 1080, 1920, AndroidApiCalls.ARGB8888);
        config.m_bEnableFaceDetection = true;
        int[] angles = new int[photos.length];
        try (NativeHostServices host = new NativeHostServices(AndroidApiCalls.ARGB8888, 1080, 1920)) {
            host.prefetch(photos, angles, true);   // decodes and searches faces on every core
            int handle = KalidoEngineLib.CreateCollage(host, config, photos, 0, angles);
            if (handle == 0 || host.awaitNextResponse(60_000) != 2) {
                System.err.println("no collage");
                return;
            }
            ImageROIInfo records = host.placements();
            for (int i = 0; i < records.count(); i++) {
                int[] v = records.get(i).values;
                System.out.printf("%s -> cell %dx%d at (%d, %d)%n", records.get(i).path, v[2], v[3], v[0], v[1]);
            }
            // host.canvas().GetBuffer() now holds the collage's pixels (bytes R, G, B, A).
            KalidoEngineLib.DoDeInit(handle);
            host.awaitNextResponse(60_000);   // 3: the collage and its decoded photos are released
        }
    }
}
